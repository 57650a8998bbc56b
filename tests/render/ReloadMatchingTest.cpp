// Reloading file objects by name pattern: which objects are asked, in which order, and what is logged.
#include "render/TRenderManager.h"

#include "core/FObj.h"
#include "sfs/SFS.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace corelib {
namespace {

/// A file object whose reLoad answers what the test set for its name and records the call.
class ReloadDoc : public FObj {
public:
    static inline CppClass s_class{"ReloadDoc"};
    static inline std::map<std::string, int> answers;
    static inline std::vector<std::string> asked;
    static inline bool lockFreeDuringReload = true;
    CppClass* GetCppClass() const override { return &s_class; }
    int Load() override { return 1; }
    int reLoad() override {
        asked.push_back(Name());
        // Another thread can take the object-model lock meanwhile (a loader takes it after the load lock).
        std::thread other([] {
            if (GObj::CS.try_lock()) {
                GObj::CS.unlock();
            } else {
                lockFreeDuringReload = false;
            }
        });
        other.join();
        auto found = answers.find(Name());
        return found == answers.end() ? 1 : found->second;
    }
};
TFObjLink<ReloadDoc> g_reloadDocLink(&ReloadDoc::s_class, "rdoc;mpa");

TEST(ReloadMatchingTest, MatchingObjectsReloadAndReport) {
    ASSERT_EQ(SFS_Init(), 1);
    ReloadDoc::answers = {{"$x/b.mpa", 0}, {"$x/c.MPA", 7}};
    ReloadDoc::asked.clear();
    std::vector<FObj*> held;
    for (const char* name : {"$x/a.mpa", "$x/b.mpa", "$x/c.MPA", "$x/d.rdoc"}) {
        FObj* object = FObj::Get(name);
        ASSERT_NE(object, nullptr) << name;
        held.push_back(object);
    }
    dornel::test::LogCapture log;
    EXPECT_EQ(ReloadMatching("*.mpa"), 3);
    // The walk order is the table's, from the last bucket down: the same as the table's own walk.
    std::vector<std::string> expected;
    for (FObj* object = FObj::NextFObj(nullptr); object; object = FObj::NextFObj(object)) {
        const std::string name = object->Name();
        if (name.find(".mpa") != std::string::npos || name.find(".MPA") != std::string::npos) {
            expected.push_back(name);
        }
    }
    EXPECT_EQ(ReloadDoc::asked, expected);
    EXPECT_TRUE(ReloadDoc::lockFreeDuringReload) << "a reload ran under the object-model lock";
    EXPECT_TRUE(log.contains("$x/a.mpa Reloaded"));
    EXPECT_TRUE(log.contains("$x/b.mpa NOT Reloaded"));
    EXPECT_FALSE(log.contains("$x/c.MPA")) << "other answers log nothing";
    EXPECT_EQ(ReloadMatching("*.none"), 0);
    for (FObj* object : held) {
        object->Unlink();
    }
    SFS_Done();
}

}  // namespace
}  // namespace corelib
