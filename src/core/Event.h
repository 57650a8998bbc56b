#pragma once
/// Events: lists of subscriptions (accessor, target, function), raised with a value.
///
/// A subscriber derives from `accessor`, which remembers every event it joined and leaves all of them when
/// it is destroyed. `event<T>::Subscribe` keeps one subscription per (accessor, function) pair. `raise`
/// calls the subscriptions from the first to the one that is last at that moment: subscriptions added
/// during a raise are called in the same raise. A subscription removed during a raise (its accessor left
/// or was destroyed, even by the listener being called) is not called again; its node is reused only
/// after the outermost raise of that event has ended. An event that is destroyed leaves its subscribers'
/// lists too. Nothing here locks: an event belongs to its owner's thread or lock. Events and accessors are
/// constant-initialised, so a global event is ready before any static initialiser runs.

#include "core/List.h"

namespace corelib {

class accessor;

/// What every event shares, whatever the type of its value.
class EventList {
public:
    using AnyFunction = void (*)();

    struct Subscription {
        accessor* who;
        void* target;
        AnyFunction function;  ///< null once removed during a raise
        bool operator==(const Subscription& other) const {
            return who == other.who && target == other.target && function == other.function;
        }
    };

    constexpr EventList() = default;
    EventList(const EventList&) = delete;
    EventList& operator=(const EventList&) = delete;
    ~EventList();

    /// Removes every subscription of the accessor.
    void RemoveAccessor(accessor* who);
    /// Live subscriptions.
    int size() const { return m_live; }

protected:
    void subscribe(accessor* who, void* target, AnyFunction function);

    /// Calls call(subscription) for each subscription from the head to the last at that moment.
    template <class Call>
    void raiseWith(Call&& call) {
        if (m_list.head == List::kNone) {
            return;
        }
        RaiseScope scope(*this);
        int at = m_list.head;
        for (;;) {
            Subscription current = m_list[at].payload;
            if (current.function) {
                call(current);
            }
            if (m_list.head == List::kNone || at == m_list.tail()) {
                break;
            }
            at = m_list[at].next;
        }
    }

private:
    /// Counts nested raises; the outermost one frees the subscriptions removed meanwhile.
    struct RaiseScope {
        explicit RaiseScope(EventList& event) : m_event(event) { ++m_event.m_raising; }
        ~RaiseScope();
        EventList& m_event;
    };

    void purgeRemoved();

    IndexList<Subscription> m_list{4};
    int m_live = 0;
    int m_raising = 0;
    bool m_removedDuringRaise = false;
};

/// An event raised with a value of type T; functions are called as function(target, value).
template <class T>
class event : public EventList {
public:
    using Function = void (*)(void* target, T value);

    void Subscribe(accessor* who, void* target, Function function) {
        subscribe(who, target, reinterpret_cast<AnyFunction>(function));
    }
    void raise(T value) {
        raiseWith([&](const Subscription& s) { reinterpret_cast<Function>(s.function)(s.target, value); });
    }
};

/// An event without a value; functions are called as function(target).
template <>
class event<void> : public EventList {
public:
    using Function = void (*)(void* target);

    void Subscribe(accessor* who, void* target, Function function) {
        subscribe(who, target, reinterpret_cast<AnyFunction>(function));
    }
    void raise() {
        raiseWith([&](const Subscription& s) { reinterpret_cast<Function>(s.function)(s.target); });
    }
};

/// Base of every subscriber: leaves every event it joined when destroyed.
class accessor {
public:
    constexpr accessor() = default;
    accessor(const accessor&) = delete;
    accessor& operator=(const accessor&) = delete;
    virtual ~accessor();

    /// The events this accessor subscribed to.
    const List& events() const { return m_events; }

private:
    friend class EventList;
    List m_events{1};
};

}  // namespace corelib
