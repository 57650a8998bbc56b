#pragma once
/// Shared, reference-counted engine objects.
///
/// A GObj is born with one reference, owned by its creator. Every holder takes one with Link and gives it
/// back with Unlink; the Unlink that brings the count to 0 deletes the object (outside the lock), after taking
/// a file object out of the name table. Counts change only under the one object lock, GObj::CS, which also
/// guards the file-object name table and is re-entrant on one thread.
///
/// A GObj may be shown to the managed host through a wrapper: the native object keeps a weak managed handle
/// to its wrapper (GetWrapper / SetWrapper, no lock), and the wrapper holds one reference to the object. The
/// wrapper's managed class is named by the object's WrapClass descriptor.

#include <cstdint>
#include <mutex>

namespace corelib {

/// The native class of an object: its name and a 64-bit id, the case-sensitive fingerprint of the name.
/// One static descriptor per class; the id is computed on first use and never changes.
class CppClass {
public:
    explicit constexpr CppClass(const char* name) : m_name(name) {}

    const char* Name() const { return m_name; }

    /// Finger_Str of the name.
    int64_t Id() const;

private:
    const char* m_name;
};

/// The managed wrapper class of a native class: its full managed type name and the handle of the managed
/// factory made for it on first use (null until then). One static descriptor per wrapped class.
class WrapClass {
public:
    explicit constexpr WrapClass(const char* name) : m_name(name) {}

    const char* Name() const { return m_name; }
    void* GetWrapper() const;
    void SetWrapper(void* factory);

private:
    const char* m_name;
    void* m_factory = nullptr;
};

/// The object lock: a critical section, usable from static initialisers and never destroyed.
using CriticalSection = std::recursive_mutex;

class GObj {
public:
    /// The one object lock: every reference count and the file-object name table.
    static constinit CriticalSection CS;

    /// Room of the held-for-delete list.
    static constexpr int kHeldCapacity = 40960;

    GObj() = default;
    GObj(const GObj&) = delete;
    GObj& operator=(const GObj&) = delete;
    /// May throw: Unlink catches what a destructor throws and reports it.
    virtual ~GObj() noexcept(false);

    virtual CppClass* GetCppClass() const { return nullptr; }
    virtual WrapClass* GetWrapClass() const { return nullptr; }

    /// A new object equal to this one with one reference for the caller; null when not clonable.
    virtual GObj* Clone() { return nullptr; }

    /// Adds a reference under the lock; returns this object.
    GObj* Link();

    /// Gives back one reference; at 0 the object leaves the name table and is deleted. Returns the new count;
    /// an object whose count is already 0 is left alone and 0 returned.
    int Unlink();

    /// Unlink of obj; 0 for null.
    static int UnlinkB(GObj* obj);

    /// The count, read without the lock.
    int LinkCount() const { return m_refCount; }

    intptr_t GetWrapper() const { return m_wrapper; }
    void SetWrapper(void* handle) { m_wrapper = reinterpret_cast<intptr_t>(handle); }

    static void EnterCS() { CS.lock(); }
    static void LeaveCS() { CS.unlock(); }

    /// Records the calling thread as the main thread, the only one on which holdsDelete acts.
    static void _Init_();

    /// On the main thread: gives back one reference of every object on the held-for-delete list, in list
    /// order, after taking the list out under the lock. Elsewhere, or before _Init_, nothing.
    static void holdsDelete();

    /// Gives back every reference on the held-for-delete list, on any thread: for the library's detach, when
    /// no frame follows.
    static void releaseHeld();

    /// Whether obj is on the held-for-delete list; false at once while the list is empty.
    static bool isHeld(GObj* obj);

    /// Passes one reference of obj to the main thread: on the main thread it is given back at once; on
    /// another thread it joins the held-for-delete list, which holdsDelete empties. When the list is full the
    /// reference is given back at once too. Returns whether obj was put on the list.
    static bool holdForDelete(GObj* obj);

private:
    void destroy();

    intptr_t m_wrapper = 0;
    int32_t m_refCount = 1;
};

}  // namespace corelib
