/*
 * Keeps two lists in step: the subscriptions of an event and, in each accessor, the events it
 * joined. Whichever side is destroyed first takes itself out of the other. RemoveAccessor frees
 * nodes at once when no raise is running; during a raise it only blanks them, and the last
 * RaiseScope to end calls purgeRemoved.
 */
#include "core/Event.h"

namespace corelib {

EventList::~EventList() {
    // Leave the lists of the accessors that are still subscribed, so that none of them later walks into
    // an event that is gone.
    m_list.forEach([&](int, const Subscription& s) {
        if (s.function && s.who) {
            s.who->m_events.removeValue(this);
        }
    });
    m_list.reset();
}

void EventList::subscribe(accessor* who, void* target, AnyFunction function) {
    if (!function) {
        return;
    }
    bool present = false;
    m_list.forEach([&](int, const Subscription& s) {
        // The target is not compared: the same accessor and function with another target counts as
        // present and is ignored.
        present = present || (s.function == function && s.who == who);
    });
    if (present) {
        return;
    }
    m_list.append(Subscription{who, target, function});
    ++m_live;
    if (who) {
        who->m_events.AddUnique(this);
    }
}

void EventList::RemoveAccessor(accessor* who) {
    if (who) {
        who->m_events.removeValue(this);
    }
    if (m_list.head == List::kNone) {
        return;
    }
    int at = m_list.head;
    int last = m_list.tail();
    for (;;) {
        // Read before the node may be released, since the link is not usable afterwards.
        int next = m_list[at].next;
        bool end = at == last;
        Subscription& s = m_list[at].payload;
        if (s.function && s.who == who) {
            --m_live;
            if (m_raising > 0) {
                s.function = nullptr;
                s.who = nullptr;
                m_removedDuringRaise = true;
            } else {
                m_list.release(at);
            }
        }
        if (end || m_list.head == List::kNone) {
            break;
        }
        at = next;
    }
}

EventList::RaiseScope::~RaiseScope() {
    if (--m_event.m_raising == 0 && m_event.m_removedDuringRaise) {
        m_event.purgeRemoved();
    }
}

void EventList::purgeRemoved() {
    m_removedDuringRaise = false;
    while (m_list.head != List::kNone) {
        int found = List::kNone;
        // The walk only finds a node; releasing it inside forEach would change the list being
        // walked, so each release starts a new search.
        m_list.forEach([&](int index, const Subscription& s) {
            if (found == List::kNone && !s.function) {
                found = index;
            }
        });
        if (found == List::kNone) {
            return;
        }
        m_list.release(found);
    }
}

accessor::~accessor() {
    while (m_events.head != List::kNone) {
        auto* event = static_cast<EventList*>(m_events[m_events.head].payload);
        // Taken out before the call, so the loop shrinks on each round.
        m_events.release(m_events.head);
        event->RemoveAccessor(this);
    }
    m_events.reset();
}

}  // namespace corelib
