#include "core/GObj.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

namespace corelib {
namespace {

/// Counts its destructions; may throw from its destructor.
class Counted : public GObj {
public:
    explicit Counted(int* deaths, bool throwOnDelete = false) : m_deaths(deaths), m_throw(throwOnDelete) {}
    ~Counted() noexcept(false) override {
        ++*m_deaths;
        if (m_throw) {
            throw 1;
        }
    }

private:
    int* m_deaths;
    bool m_throw;
};

TEST(GObj, LastOfSeveralUnlinksDeletes) {
    int deaths = 0;
    auto* object = new Counted(&deaths);
    EXPECT_EQ(object->LinkCount(), 1);
    object->Link();
    object->Link();
    EXPECT_EQ(object->LinkCount(), 3);
    EXPECT_EQ(object->Unlink(), 2);
    EXPECT_EQ(object->Unlink(), 1);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(object->Unlink(), 0);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(GObj::UnlinkB(nullptr), 0);
}

TEST(GObj, DestructorExceptionIsCaught) {
    int deaths = 0;
    auto* object = new Counted(&deaths, true);
    EXPECT_EQ(object->Unlink(), 0);
    EXPECT_EQ(deaths, 1);
}

TEST(GObj, CountsStayExactUnderThreads) {
    int deaths = 0;
    auto* object = new Counted(&deaths);
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([object] {
            for (int i = 0; i < kRounds; ++i) {
                object->Link();
                object->Unlink();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(object->LinkCount(), 1);
    EXPECT_EQ(deaths, 0);
    object->Unlink();
    EXPECT_EQ(deaths, 1);
}

TEST(GObj, HeldObjectsAreReleasedOnlyOnTheMainThread) {
    GObj::_Init_();
    int deaths = 0;
    auto* object = new Counted(&deaths);
    EXPECT_FALSE(GObj::isHeld(object));

    std::thread worker([object] {
        EXPECT_TRUE(GObj::holdForDelete(object));
        GObj::holdsDelete();
    });
    worker.join();
    EXPECT_TRUE(GObj::isHeld(object));
    EXPECT_EQ(deaths, 0);

    GObj::holdsDelete();
    EXPECT_EQ(deaths, 1);

    // On the main thread a held reference goes back at once.
    auto* other = new Counted(&deaths);
    EXPECT_FALSE(GObj::holdForDelete(other));
    EXPECT_EQ(deaths, 2);
}

TEST(CppClass, IdIsTheCaseSensitiveFingerprint) {
    CppClass upper("ABC");
    CppClass lower("abc");
    EXPECT_EQ(upper.Id(), 0x0041424300414243LL);
    EXPECT_NE(lower.Id(), upper.Id());
}

}  // namespace
}  // namespace corelib
