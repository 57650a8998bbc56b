#pragma once
/// One reference to a shared object (GObj), given back when the Ref goes. Copies take a reference of their
/// own; moves pass it on.
///
/// A Ref adopts a reference the caller already owns (what `new`, FObj::Get and Clone give) with adopt(),
/// or takes a new one on an object someone else holds with share().

#include "core/GObj.h"

#include <utility>

namespace corelib {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}

    /// Takes over a reference the caller owns; null gives an empty Ref.
    static Ref adopt(T* object) { return Ref(object); }

    /// Takes a new reference on object; null gives an empty Ref.
    static Ref share(T* object) {
        if (object) {
            object->Link();
        }
        return Ref(object);
    }

    Ref(const Ref& other) : m_object(other.m_object) {
        if (m_object) {
            m_object->Link();
        }
    }
    Ref(Ref&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}

    /// A Ref of a derived class converts to one of its base.
    template <class U>
    Ref(Ref<U>&& other) noexcept : m_object(other.release()) {}

    Ref& operator=(Ref other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }

    ~Ref() { reset(); }

    /// Gives the reference back and empties the Ref.
    void reset() { GObj::UnlinkB(std::exchange(m_object, nullptr)); }

    /// Empties the Ref without giving the reference back: the caller owns it now.
    [[nodiscard]] T* release() { return std::exchange(m_object, nullptr); }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.m_object == b.m_object; }

private:
    explicit Ref(T* object) : m_object(object) {}

    T* m_object = nullptr;
};

}  // namespace corelib
