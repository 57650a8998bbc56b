/*
 * Exercises an event that keeps an ordered list of subscriptions, each made of an accessor, a
 * target and a function, along with the list type and some global containers. Listeners write
 * their name and the raised value to one shared journal, so comparing that journal checks who was
 * called and in what order. Subscriptions are recorded on both sides, which lets either the event
 * or the accessor end first. Several tests change the list while a raise is walking it.
 */
#include "core/Event.h"
#include "core/Hash.h"
#include "core/List.h"
#include "core/String.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

/// A subscriber that records every call it receives in a shared journal.
struct Listener : corelib::accessor {
    Listener(std::string name, std::vector<std::string>* journal) : name(std::move(name)), journal(journal) {}
    std::string name;
    std::vector<std::string>* journal;
    // Runs after the journal entry is written, so a listener that removes something during its own
    // call has already been recorded.
    std::function<void()> onCall;

    // Static because the event calls a plain function with an untyped target. The cast back is
    // right only when the target was passed as a Listener pointer, as join does. Name "a" and
    // value 1 give "a1".
    static void call(void* target, int value) {
        auto* self = static_cast<Listener*>(target);
        self->journal->push_back(self->name + std::to_string(value));
        if (self->onCall) {
            self->onCall();
        }
    }
    // A second function for the same accessor, told apart in the journal by its offset: value 1 is
    // recorded as 101.
    static void other(void* target, int value) { call(target, value + 100); }
    void join(corelib::event<int>& e) { e.Subscribe(this, this, &Listener::call); }
};

/// A global event is ready before any initialiser runs: this only compiles when it needs no code to start.
constinit corelib::event<int> g_earlyEvent;
// The same holds for the other containers a global may be.
constinit corelib::ArrayDynamic<int> g_earlyArray;
constinit corelib::Int_Hash<int> g_earlyTable;
constinit corelib::Int64_Hash g_earlyWideTable;
constinit corelib::String_<char, 32> g_earlyText;

TEST(Event, GlobalEventsAndContainersNeedNoInitialiser) {
    std::vector<std::string> journal;
    Listener a("early", &journal);
    a.join(g_earlyEvent);
    g_earlyEvent.raise(7);
    EXPECT_EQ(journal, (std::vector<std::string>{"early7"}));
    g_earlyArray.add(1);
    g_earlyTable.put(1, 2);
    g_earlyWideTable.put(3, 4);
    g_earlyText = "ready";
    // One array element, plus 2 stored under key 1, plus 4 stored under key 3, makes 7.
    EXPECT_EQ(g_earlyArray.size() + *g_earlyTable.get(1) + g_earlyWideTable.get(3), 7u);
    EXPECT_TRUE(g_earlyText == "ready");
}

TEST(List, AppendsAtTheTailAndReusesFreedNodes) {
    corelib::List list;
    // Only the addresses are used, so the values may stay unset.
    int a, b, c, d;
    list.AddUnique(&a);
    list.AddUnique(&b);
    list.AddUnique(&a);
    list.AddUnique(&c);
    EXPECT_EQ(list.count, 3);
    list.removeValue(&b);
    list.AddUnique(&d);
    EXPECT_EQ(list.used, 3);  // d took b's node
    // The order follows the links, not the node positions: d sits in the node b gave up, yet comes
    // after c.
    std::vector<void*> order;
    list.forEach([&](int, void* p) { order.push_back(p); });
    EXPECT_EQ(order, (std::vector<void*>{&a, &c, &d}));
    EXPECT_EQ(list.nodes.name, std::string("L:nodes"));
}

TEST(Event, CallsInOrderOncePerAccessorAndFunction) {
    std::vector<std::string> journal;
    corelib::event<int> e;
    e.raise(1);  // no subscriptions: nothing happens
    Listener a("a", &journal), b("b", &journal);
    a.join(e);
    b.join(e);
    a.join(e);  // the same accessor and function: still one subscription
    // The same accessor with another function is a subscription of its own, so the size is 3. The
    // repeated join neither added one nor moved a behind b.
    e.Subscribe(&a, &a, &Listener::other);
    e.raise(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"a1", "b1", "a101"}));
    EXPECT_EQ(e.size(), 3);
}

TEST(Event, SubscriptionsAddedDuringARaiseAreCalledInIt) {
    std::vector<std::string> journal;
    corelib::event<int> e;
    Listener a("a", &journal), late("late", &journal);
    // The new subscription goes to the tail, which the running raise has not reached yet, so late
    // is called with the same value 2.
    a.onCall = [&] { late.join(e); };
    a.join(e);
    e.raise(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"a2", "late2"}));
}

TEST(Event, RemovalDuringARaiseIsSafe) {
    // Each expected entry is the listener's name followed by the raised value 2, so "l12" is l1.
    // Removing l0 from l2's call still leaves three entries, because l0 had already been called.
    struct Case {
        const char* what;
        int removedBy;  // index of the listener whose call removes
        int removed;    // index of the listener it removes
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"itself", 1, 1, {"l02", "l12", "l22"}},
        {"the next one", 0, 1, {"l02", "l22"}},
        {"the last one", 1, 2, {"l02", "l12"}},
        {"the first one", 2, 0, {"l02", "l12", "l22"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> journal;
        corelib::event<int> e;
        std::vector<std::unique_ptr<Listener>> listeners;
        for (int i = 0; i < 3; ++i) {
            listeners.push_back(std::make_unique<Listener>("l" + std::to_string(i), &journal));
            listeners.back()->join(e);
        }
        listeners[c.removedBy]->onCall = [&, c] {
            // A listener removing itself only unsubscribes. Destroying it here would also destroy
            // the function object that is still running.
            if (c.removed == c.removedBy) {
                e.RemoveAccessor(listeners[c.removed].get());
            } else if (listeners[c.removed]) {
                listeners[c.removed].reset();  // the accessor's destructor leaves the event
            }
        };
        e.raise(2);
        EXPECT_EQ(journal, c.expected) << c.what;
        EXPECT_EQ(e.size(), 2) << c.what;
        // After the raise the freed node serves a new subscription, and the survivors are called once.
        journal.clear();
        Listener fresh("f", &journal);
        fresh.join(e);
        for (auto& l : listeners) {
            if (l) {
                // Without this the removal would run again in the second raise. That raise then
                // reaches two survivors and the fresh listener, three calls in all.
                l->onCall = nullptr;
            }
        }
        e.raise(3);
        EXPECT_EQ(journal.size(), 3u) << c.what;
        EXPECT_EQ(journal.back(), "f3") << c.what;
    }
}

TEST(Event, AccessorAndEventMayEndInEitherOrder) {
    std::vector<std::string> journal;
    auto listener = std::make_unique<Listener>("a", &journal);
    {
        corelib::event<int> first;
        listener->join(first);
        EXPECT_EQ(listener->events().count, 1);
    }
    EXPECT_EQ(listener->events().count, 0);  // the event left the accessor's list
    corelib::event<int> second;
    listener->join(second);
    // The opposite order: the accessor ends while subscribed, so the event must drop it or the
    // raise below would call a dead target.
    listener.reset();
    EXPECT_EQ(second.size(), 0);
    second.raise(1);
    EXPECT_TRUE(journal.empty());
}

TEST(Event, VoidEventsCallWithTheTargetOnly) {
    corelib::event<void> e;
    corelib::accessor who;
    int calls = 0;
    // Accessor and target are different objects here: the function gets the counter, while removal
    // goes by the accessor.
    e.Subscribe(&who, &calls, [](void* target) { ++*static_cast<int*>(target); });
    e.raise();
    e.raise();
    EXPECT_EQ(calls, 2);
    e.RemoveAccessor(&who);
    e.raise();
    EXPECT_EQ(calls, 2);
}

}  // namespace
