/*
 * Tests the list of device resource holders that is walked forward to restore and backward to
 * release. Holders join with a priority and log their callbacks into one shared vector, so a test
 * can compare the complete order of a walk. The last test changes the list from inside the
 * callbacks while a walk is running.
 */
#include "context/DeviceResources.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace corelib {
namespace {

std::vector<std::string> g_calls;

/// A holder that records its release and restore callbacks as "-name" and "+name".
class Holder : public accessorContext {
public:
    Holder(std::string name, int priority) : accessorContext(priority), m_name(std::move(name)) {}
    // Returns false when the holder is linked already, and then leaves its node as it was.
    bool join() {
        if (!Register()) {
            return false;
        }
        node().target = this;
        // Goes through a virtual function so that a derived holder can do more in its callback.
        node().release = [](void* self) { static_cast<Holder*>(self)->released(); };
        node().restore = [](void* self) { static_cast<Holder*>(self)->restored(); };
        return true;
    }
    virtual void released() { g_calls.push_back("-" + m_name); }
    virtual void restored() { g_calls.push_back("+" + m_name); }
    std::string m_name;
};

class DeviceResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        m_before = accessorContext::count();
    }
    // Runs after the holders local to the test are destroyed, so an equal count shows that
    // destruction unlinks them. The count is relative because other holders may be linked in the
    // same program.
    void TearDown() override { EXPECT_EQ(accessorContext::count(), m_before) << "a holder stayed linked"; }
    int m_before = 0;
};

TEST_F(DeviceResourcesTest, WalksInPriorityOrderNewestFirstAmongEquals) {
    // A and C share priority 0 and C joins later, so C comes before A. With D at -1 and B at 50
    // the restore order is D, C, A, B; release is the exact reverse.
    Holder a("A", 0), b("B", 50), c("C", 0), d("D", -1);
    for (Holder* h : {&a, &b, &c, &d}) {
        ASSERT_TRUE(h->join());
    }
    accessorContext::restoreAll();
    accessorContext::releaseAll();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"+D", "+C", "+A", "+B", "-B", "-A", "-C", "-D"}));
}

TEST_F(DeviceResourcesTest, RegisteringTwiceKeepsThePlace) {
    Holder a("A", 0), b("B", 10);
    ASSERT_TRUE(a.join());
    ASSERT_TRUE(b.join());
    EXPECT_FALSE(a.Register());
    accessorContext::restoreAll();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"+A", "+B"}));
    a.Unregister();
    a.Unregister();  // harmless
    EXPECT_FALSE(a.isRegistered());
}

TEST_F(DeviceResourcesTest, NullCallbacksAreSkipped) {
    Holder a("A", 0), b("B", 1);
    ASSERT_TRUE(a.join());
    ASSERT_TRUE(b.join());
    a.node().restore = nullptr;
    b.node().release = nullptr;
    accessorContext::restoreAll();
    accessorContext::releaseAll();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"+B", "-A"}));
}

/// Callbacks that make and delete holders while the walk runs.
class Maker : public Holder {
public:
    using Holder::Holder;
    // The maker stands at 5. The new holder at 20 and the victim at 30 both lie ahead of the
    // restore walk, so one must be picked up and the other must not be touched after its deletion.
    void restored() override {
        Holder::restored();
        made = std::make_unique<Holder>("made", 20);
        made->join();
        delete victim;  // a holder later in the walk goes away
        victim = nullptr;
    }
    // Release runs downwards: 40, 20, 5, 1. The holder at 20 has had its call when it is deleted,
    // while victim2 at 1 is still to come and must be skipped.
    void released() override {
        Holder::released();
        made.reset();  // the holder the walk passed already
        delete victim2;
        victim2 = nullptr;
    }
    std::unique_ptr<Holder> made;
    Holder* victim = nullptr;
    Holder* victim2 = nullptr;
};

TEST_F(DeviceResourcesTest, WalksSurviveHoldersMadeAndDeletedByCallbacks) {
    Maker maker("maker", 5);
    Holder* victim = new Holder("victim", 30);
    Holder* victim2 = new Holder("victim2", 1);
    Holder last("last", 40);
    ASSERT_TRUE(maker.join());
    ASSERT_TRUE(victim->join());
    ASSERT_TRUE(victim2->join());
    ASSERT_TRUE(last.join());
    maker.victim = victim;
    accessorContext::restoreAll();
    // The holder made during the walk, behind its place, is restored in the same walk; the deleted one
    // is not called.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"+victim2", "+maker", "+made", "+last"}));
    g_calls.clear();
    maker.victim2 = victim2;
    accessorContext::releaseAll();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"-last", "-made", "-maker"}));
}

}  // namespace
}  // namespace corelib
