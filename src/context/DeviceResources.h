#pragma once
/// The device-resource list: every object that owns device objects derives from `accessorContext`,
/// registers with a priority and fills its node's release and restore callbacks. When the device goes away
/// the release walk calls every release callback from the last holder to the first (high priorities
/// first); when it is back the restore walk calls every restore callback from the first to the last.
///
/// Entries stand in ascending priority; a new holder goes before the older holders of its priority.
/// Callbacks may register and unregister holders during a walk: the walk holds its place through a cursor
/// node of its own, so a holder removed meanwhile is not called and one added behind the cursor is called
/// in the same walk. Render thread only, no lock. The list is constant-initialised.

namespace corelib {

class accessorContext {
public:
    using Callback = void (*)(void* target);

    struct Node {
        int priority = 0;
        void* target = nullptr;
        Callback release = nullptr;
        Callback restore = nullptr;
        Node* prev = nullptr;
        Node* next = nullptr;
        bool walkCursor = false;  ///< a walk's place holder, not a holder
    };

    constexpr accessorContext() = default;
    constexpr explicit accessorContext(int priority) : m_priority(priority) {}
    accessorContext(const accessorContext&) = delete;
    accessorContext& operator=(const accessorContext&) = delete;
    virtual ~accessorContext();

    /// Links the holder at its priority; false, and nothing changed, when it is already linked.
    bool Register();
    /// Unlinks the holder when it is linked.
    void Unregister();
    bool isRegistered() const { return m_list != nullptr; }

    int priority() const { return m_priority; }
    Node& node() { return m_node; }

    /// Release callbacks from the last holder to the first; null callbacks are skipped.
    static void releaseAll();
    /// Restore callbacks from the first holder to the last; null callbacks are skipped.
    static void restoreAll();
    /// The holders' nodes from first to last (for tests and diagnostics).
    static int count();

private:
    int m_priority = 0;
    Node* m_list = nullptr;  ///< the list's end marker while linked
    Node m_node;
};

/// The context's own holder: priority -1, so it releases last. Its release callback is the current
/// context's base release step followed by the render manager's release.
class ContextEventListener : public accessorContext {
public:
    constexpr ContextEventListener() : accessorContext(-1) {}
    void* reserved = nullptr;
};

void ContextListenerRelease(void* target);
void ContextListenerRestore(void* target);

/// The context's own listener (registered by the base restore step).
ContextEventListener& contextListener();

}  // namespace corelib
