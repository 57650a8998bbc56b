/*
 * Pins how a counted handle shares ownership of a heap object, reading the object's link count
 * after each step and a counter that its destructor raises.
 */
#include "core/Ref.h"

#include <gtest/gtest.h>

#include <utility>

namespace corelib {
namespace {

class Counted : public GObj {
public:
    explicit Counted(int* deaths) : m_deaths(deaths) {}
    ~Counted() noexcept(false) override { ++*m_deaths; }

private:
    // Points at a local of the test, which must outlive the object because the destructor writes
    // through it.
    int* m_deaths;
};

TEST(Ref, HoldsOneReferenceEach) {
    int deaths = 0;
    auto* object = new Counted(&deaths);
    {
        Ref<Counted> owner = Ref<Counted>::adopt(object);
        EXPECT_EQ(object->LinkCount(), 1);
        Ref<Counted> copy = owner;
        EXPECT_EQ(object->LinkCount(), 2);
        Ref<Counted> moved = std::move(copy);
        EXPECT_FALSE(copy);
        EXPECT_EQ(object->LinkCount(), 2);
        Ref<GObj> base = Ref<Counted>::share(object);
        EXPECT_EQ(object->LinkCount(), 3);
        moved = owner;  // the same object: the count stays
        EXPECT_EQ(object->LinkCount(), 3);
        // The handles moved and base remain, so the object lives until the scope ends.
        owner.reset();
        EXPECT_EQ(object->LinkCount(), 2);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(Ref, ReleaseHandsTheReferenceToTheCaller) {
    int deaths = 0;
    Ref<Counted> ref = Ref<Counted>::adopt(new Counted(&deaths));
    Counted* object = ref.release();
    EXPECT_FALSE(ref);
    EXPECT_EQ(object->LinkCount(), 1);
    EXPECT_EQ(deaths, 0);
    // After release() no handle drops this reference, so the caller must: the count goes from 1 to
    // 0.
    object->Unlink();
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(Ref<Counted>::share(nullptr));
}

}  // namespace
}  // namespace corelib
