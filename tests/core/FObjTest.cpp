/*
 * Tests the table of named, reference-counted objects: how a name is turned into a class, how the
 * object is made, prepared and loaded, and how it leaves the table again. Two small classes are
 * registered for this, one with file extensions and one reachable only by its class name. The
 * fixture starts the file system, gathers the references a test obtains and gives them back at the
 * end. Since the table, the class registry and the counters are shared by the whole process, a
 * reference left over in one test can upset a later one.
 */
#include "core/FObj.h"

#include "core/NameTable.h"
#include "sfs/Fingerprint.h"
#include "sfs/SFS.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace corelib {
namespace {

/// A file object whose Load does what the test asks for its name (by default: loads).
class TestDoc : public FObj {
public:
    static inline CppClass s_class{"TestDoc"};
    // Keyed by the exact object name. A result of 0 makes the load fail and a function may also
    // throw; names without an entry load with 1.
    static inline std::map<std::string, std::function<int(TestDoc&)>> loads;
    // Atomic because the race test may construct objects from several threads.
    static inline std::atomic<int> made = 0;
    static inline std::atomic<int> destroyed = 0;

    TestDoc() { ++made; }
    ~TestDoc() noexcept(false) override { ++destroyed; }
    CppClass* GetCppClass() const override { return &s_class; }
    // Finds its behaviour by name, so the name must be set before loading. The map is read without
    // a lock, hence tests fill it before they start threads.
    int Load() override {
        auto found = loads.find(Name());
        return found == loads.end() ? 1 : found->second(*this);
    }
};

// Registers the class under two extensions, separated by a semicolon.
TFObjLink<TestDoc> g_testDocLink(&TestDoc::s_class, "tdoc;tdx");

class Sprite : public FObj {
public:
    static inline CppClass s_class{"TestSprite"};
    CppClass* GetCppClass() const override { return &s_class; }
    int Load() override { return 1; }
};

// No extensions: this class is found only by the word "TestSprite", in the object's name or in a
// file's text. That word differs from the C++ class name.
TFObjLink<Sprite> g_spriteLink(&Sprite::s_class, nullptr);

// Recomputes an object's bucket: the low 32 bits of the hash without their top bit, modulo the
// bucket count. Low bits 0x80000005 give 5, hence bucket 5 of 101. The table must exist, as a
// count of 0 would divide by zero.
int bucketOf(const FObj* object) {
    return static_cast<int>((static_cast<uint32_t>(object->Hash()) & 0x7FFFFFFFu) %
                            static_cast<uint32_t>(NameTable::BucketCount()));
}

/// Leaves no object and no behaviour behind.
class FObjTest : public ::testing::Test {
protected:
    // The destroyed counter is not reset, so tests compare it with a value taken beforehand.
    void SetUp() override {
        ASSERT_EQ(SFS_Init(), 1);
        TestDoc::loads.clear();
        TestDoc::made = 0;
    }
    void TearDown() override {
        // One Unlink for each entry, while the file system is still running.
        for (FObj* object : m_held) {
            object->Unlink();
        }
        TestDoc::loads.clear();
        SFS_Done();
    }
    /// A memory file of that path holding text.
    static void memoryFile(const char* path, const char* text) {
        // The call returns a buffer of the requested size, which is filled afterwards. The size
        // leaves out the terminating zero, so the file holds just the text.
        void* data = SFS_newMemFile(path, nullptr, static_cast<int>(std::strlen(text)));
        ASSERT_NE(data, nullptr);
        std::memcpy(data, text, std::strlen(text));
    }
    // Takes over one reference and hands the pointer back for checking. Null passes through, so
    // the result of a Get that should fail can be wrapped too.
    FObj* keep(FObj* object) {
        if (object) {
            m_held.push_back(object);
        }
        return object;
    }

    // One entry per reference, not per object: an object obtained twice stands here twice and is
    // unlinked twice.
    std::vector<FObj*> m_held;
};

TEST_F(FObjTest, OneNameGivesOneSharedObject) {
    FObj* first = keep(FObj::Get("$core/a.tdoc"));
    ASSERT_NE(first, nullptr);
    FObj* second = keep(FObj::Get("$core/a.tdoc"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->LinkCount(), 2);
    EXPECT_STREQ(first->Name(), "$core/a.tdoc");
    // The hash ignores letter case, which is why the upper-case name below exists. Slashes are not
    // unified, so the spelling with a backslash is another name.
    EXPECT_EQ(first->Hash(), static_cast<int64_t>(Finger_StrNoCase("$core/a.tdoc")));
    EXPECT_EQ(FObj::Exist("$CORE/A.TDOC"), 1);
    EXPECT_EQ(FObj::Exist("$core\\a.tdoc"), 0);
    // A lookup by hash reaches the same object and adds a third reference, which keep records.
    EXPECT_EQ(keep(FObj::Get(first->Hash())), first);
    EXPECT_EQ(TestDoc::made, 1);
}

TEST_F(FObjTest, FailedLoadsLeaveNothingInTheTable) {
    TestDoc::loads["$core/zero.tdoc"] = [](TestDoc&) { return 0; };
    TestDoc::loads["$core/throws.tdoc"] = [](TestDoc&) -> int { throw "ERROR"; };
    const int destroyed = TestDoc::destroyed;
    // A load that returns 0 and one that throws must look alike from outside: null, the same
    // warning, and no name left in the table.
    for (const char* name : {"$core/zero.tdoc", "$core/throws.tdoc"}) {
        SCOPED_TRACE(name);
        dornel::test::LogCapture log(1);
        EXPECT_EQ(FObj::Get(name), nullptr);
        EXPECT_EQ(log.onlyLine(), "WARNING: FObj: object '" + std::string(name) + "' of class 'TestDoc' not loaded");
        EXPECT_EQ(FObj::Exist(name), 0);
    }
    auto throwingPrepare = [](FObj*, void*) { throw "ERROR"; };
    EXPECT_EQ(FObj::Get("$core/prepared.tdoc", throwingPrepare, nullptr), nullptr);
    EXPECT_EQ(FObj::Exist("$core/prepared.tdoc"), 0);
    // Three objects were made and given up: one returned 0, one threw in Load and one threw in its
    // prepare function.
    EXPECT_EQ(TestDoc::destroyed, destroyed + 3);
}

TEST_F(FObjTest, PrepareRunsOnTheNewObjectBeforeLoad) {
    struct Seen {
        FObj* object = nullptr;
        bool loadedYet = false;
    } seen;
    TestDoc::loads["$core/p.tdoc"] = [&seen](TestDoc&) {
        seen.loadedYet = true;
        return 1;
    };
    // Has no captures so that it converts to a plain function pointer; its state travels through
    // the extra argument instead.
    auto prepare = [](FObj* object, void* arg) {
        auto* s = static_cast<Seen*>(arg);
        s->object = object;
        EXPECT_FALSE(s->loadedYet);
    };
    FObj* object = keep(FObj::Get("$core/p.tdoc", prepare, &seen));
    EXPECT_EQ(seen.object, object);
    EXPECT_TRUE(seen.loadedYet);
    // An object already there is given as it is: no second prepare.
    seen.object = nullptr;
    keep(FObj::Get("$core/p.tdoc", prepare, &seen));
    EXPECT_EQ(seen.object, nullptr);
}

TEST_F(FObjTest, LastUnlinkTakesTheNameOut) {
    // Not passed to keep, because the test gives up this reference itself; a second Unlink at the
    // end would touch a destroyed object.
    FObj* object = FObj::Get("$core/gone.tdoc");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Unlink(), 0);
    EXPECT_EQ(FObj::Exist("$core/gone.tdoc"), 0);
    keep(FObj::Get("$core/gone.tdoc"));
    // A count of 2 shows that the second Get built a new object instead of finding the old one.
    EXPECT_EQ(TestDoc::made, 2);
}

TEST_F(FObjTest, ClassIsChosenFromTheFirstWordOfTheName) {
    struct Case {
        const char* name;
        const CppClass* expected;
    };
    // Leading blanks are skipped. A word starting with a brace names the class directly, otherwise
    // the extension of the first word decides. Names with an unknown extension come out null here
    // because no file of that name was made to supply a class.
    const Case cases[] = {
        {"$core/x.tdoc", &TestDoc::s_class},
        {"$core/X.TDX", &TestDoc::s_class},  // extension letters in any case, second list entry
        {"  \t$core/lead.tdoc", &TestDoc::s_class},
        {"$core/m.tdoc section", &TestDoc::s_class},  // the word ends at the blank
        {"{TestSprite a", &Sprite::s_class},
        {"{TestSprite} d", nullptr},  // the class word ends only at a blank
        {"{  TestSprite b", &Sprite::s_class},
        {"$core/y.tdocx", nullptr},  // whole entries only
        {"$core/z.td", nullptr},
        {"$core/dir.tdoc/file", nullptr},  // a separator after the dot: no extension
        {"{testsprite c", nullptr},        // class words are case-sensitive
        {"", nullptr},
        {"   ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FObj* object = keep(FObj::Get(c.name));
        EXPECT_EQ(object ? object->GetCppClass() : nullptr, c.expected);
    }
    // Created after the loop, so the failures expected there do not count towards the single line
    // checked here.
    dornel::test::LogCapture log(1);
    EXPECT_EQ(FObj::Get("{NoSuchClass x"), nullptr);
    EXPECT_EQ(log.onlyLine(), "WARNING: FObj: class not found for object '{NoSuchClass x' ");
}

TEST_F(FObjTest, PrintListsMatchingObjects) {
    FObj* first = keep(FObj::Get("$print/one.tdoc"));
    keep(FObj::Get("$print/one.tdoc"));
    keep(FObj::Get("$print/two.tdoc"));
    keep(FObj::Get("$other/three.tdoc"));
    // A made-up non-null value is enough to get the "W" mark. It is cleared again below so that
    // nothing later meets the false pointer.
    first->SetWrapper(reinterpret_cast<void*>(1));
    dornel::test::LogCapture log(0);  // listing writes whatever the level
    // The pattern ignores letter case and accepts a star, so it matches one.tdoc but not two.tdoc.
    // The 2 in the printed line is the reference count after two Gets.
    FObj::Print("$PRINT/o*");
    first->SetWrapper(nullptr);
    EXPECT_EQ(log.onlyLine(), "W  (2) $print/one.tdoc CppType: TestDoc");
    log.clear();
    FObj::Print("");
    // An empty pattern lists everything: three objects, though four references were taken.
    EXPECT_EQ(log.lines().size(), 3u);

    // An object whose one reference waits on the held-for-delete list is marked "D".
    GObj::_Init_();
    FObj* held = FObj::Get("$print/held.tdoc");
    // Handing the object over from another thread leaves it waiting on the list. The join makes
    // sure it is there before printing; holdsDelete then drops its only reference and the name
    // disappears.
    std::thread([held] { GObj::holdForDelete(held); }).join();
    log.clear();
    FObj::Print("*held*");
    EXPECT_EQ(log.onlyLine(), " D (1) $print/held.tdoc CppType: TestDoc");
    GObj::holdsDelete();
    EXPECT_EQ(FObj::Exist("$print/held.tdoc"), 0);
}

TEST_F(FObjTest, WithoutAKnownExtensionTheFileNamesTheClass) {
    // Blanks and the brace are skipped, and the class word ends at the next blank.
    memoryFile("$mem/braced", "  \t{ TestSprite and more");
    // Line breaks count as blanks on both sides of the word, and an unregistered extension does
    // not stop the file from being read.
    memoryFile("$mem/plain.unknown", "\r\nTestDoc\n[ClassInfo]");
    memoryFile("$mem/long", (std::string(300, ' ') + "TestDoc").c_str());  // the word lies past byte 255
    memoryFile("$mem/blank", "   \n\t ");
    memoryFile("$mem/other", "NoSuchClass");
    struct Case {
        const char* name;
        const CppClass* expected;
        const char* warning;
    };
    // A file that yields no word fails silently, whereas an unknown class word or a missing file
    // is reported.
    const Case cases[] = {
        {"$mem/braced", &Sprite::s_class, nullptr},
        {"$mem/plain.unknown", &TestDoc::s_class, nullptr},
        {"$mem/long", nullptr, nullptr},
        {"$mem/blank", nullptr, nullptr},
        {"$mem/other", nullptr, "WARNING: FObj: class not found for object '$mem/other' "},
        {"$mem/missing", nullptr, "WARNING: FObj: class not found for object '$mem/missing' "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dornel::test::LogCapture log(1);
        FObj* object = keep(FObj::Get(c.name));
        EXPECT_EQ(object ? object->GetCppClass() : nullptr, c.expected);
        EXPECT_EQ(log.lines(), c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
    }
}

TEST_F(FObjTest, SelfNamingSectionFilesAreMadeByTheClassTheyName) {
    // The class comes from the ClassName element of the [ClassInfo] section. The text after the
    // semicolon does not become part of the name.
    memoryFile("$mem/a.eff", "[ClassInfo]\nClassName TestDoc ; the class\n");
    // The extension matches in capitals too, and the section may follow a comment line and be
    // followed by other sections.
    memoryFile("$mem/b.FONT", "// font\n[ClassInfo]\n  ClassName   TestSprite\n[Other]\nx 1\n");
    memoryFile("$mem/c.txa", "[ClassInfo]\nBasedOn x.txa\n");
    memoryFile("$mem/d.txl", "[ClassInfo]\nClassName Nope\n");
    memoryFile("$mem/e.eff", "[Other]\nClassName TestDoc\n");
    struct Case {
        const char* name;
        const CppClass* expected;
        std::vector<std::string> lines;
    };
    // The closing warning names 'FObjSect', the class tied to these extensions, because no object
    // of the class named inside was made.
    const std::string notCreated = "' of class 'FObjSect' not created";
    const Case cases[] = {
        {"$mem/a.eff", &TestDoc::s_class, {}},
        {"$mem/b.FONT", &Sprite::s_class, {}},
        {"$mem/c.txa",
         nullptr,
         {"ERROR: SectFile '$mem/c.txa': GetElem: No element 'ClassName' in section #0",
          "WARNING: FObj: object '$mem/c.txa" + notCreated}},
        {"$mem/d.txl",
         nullptr,
         {"ERROR: Class: Nope from section file $mem/d.txl not found",
          "WARNING: FObj: object '$mem/d.txl" + notCreated}},
        {"$mem/e.eff",
         nullptr,
         {"ERROR: Can't find '[ClassInfo]' in file '$mem/e.eff'", "WARNING: FObj: object '$mem/e.eff" + notCreated}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dornel::test::LogCapture log(1);
        FObj* object = keep(FObj::Get(c.name));
        EXPECT_EQ(object ? object->GetCppClass() : nullptr, c.expected);
        // Compares the whole log, so each failure must give its specific error first and the
        // general warning second, and a success must give nothing.
        EXPECT_EQ(log.lines(), c.lines);
    }
}

TEST_F(FObjTest, AMemoryFileOfTheNameGoesWithADeletedObjectButOutlivesTheLastUnlink) {
    memoryFile("$mem/unlinked.tdoc", "x");
    FObj* object = FObj::Get("$mem/unlinked.tdoc");
    ASSERT_NE(object, nullptr);
    object->Unlink();  // the name is cleared before the destructor runs
    // A result of 0 means the file was found and -1 that it was not. With its name already
    // cleared, the dying object no longer leads to the file.
    EXPECT_EQ(SFS_contains("$mem/unlinked.tdoc"), 0);

    memoryFile("$mem/deleted.tdoc", "x");
    auto* direct = new TestDoc;
    // SetName gives a name without entering the object in the table. Deleting it directly runs the
    // destructor with the name still set, and the memory file goes too.
    direct->SetName("$mem/deleted.tdoc");
    delete direct;
    EXPECT_EQ(SFS_contains("$mem/deleted.tdoc"), -1);
}

TEST_F(FObjTest, RegistryLookups) {
    // An extension must equal one whole entry, in any letter case; part of an entry or the
    // complete list finds nothing.
    EXPECT_EQ(FindClassByExt("tdoc"), &g_testDocLink);
    EXPECT_EQ(FindClassByExt("TdX"), &g_testDocLink);
    EXPECT_EQ(FindClassByExt("tdo"), nullptr);
    EXPECT_EQ(FindClassByExt("tdoc;tdx"), nullptr);
    EXPECT_EQ(FindClassByName("TestSprite"), &g_spriteLink);
    EXPECT_EQ(FindClassByName("testsprite"), nullptr);
    // Class ids come from the case-sensitive fingerprint, unlike object hashes, in keeping with
    // the case-sensitive class names.
    EXPECT_EQ(FindClassById(static_cast<int64_t>(Finger_Str("TestDoc"))), &g_testDocLink);
    EXPECT_STREQ(g_testDocLink.ClassName(), "TestDoc");
}

TEST_F(FObjTest, RenameMovesTheObjectInTheTable) {
    FObj* object = keep(FObj::Get("$core/old.tdoc"));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Rename("$core/new.tdoc"), 1);
    EXPECT_EQ(FObj::Exist("$core/old.tdoc"), 0);
    EXPECT_EQ(keep(FObj::Get("$core/new.tdoc")), object);
    // An empty name takes the object out of the table and leaves it with hash 0 and no name. The
    // object itself lives on through its references.
    EXPECT_EQ(object->Rename(""), 1);
    EXPECT_EQ(object->Hash(), 0);
    EXPECT_EQ(object->Name(), nullptr);
    EXPECT_EQ(FObj::Exist("$core/new.tdoc"), 0);

    object->SetName("$core/clone.tdoc");
    EXPECT_STREQ(object->Name(), "$core/clone.tdoc");
    EXPECT_EQ(FObj::Exist("$core/clone.tdoc"), 0);
}

TEST_F(FObjTest, TableGrowsAtThreeQuarters) {
    ASSERT_EQ(NameTable::Count(), 0) << "an earlier test left objects in the table";
    // Starting without a table makes the first insertion create one of the smallest size, whatever
    // size earlier tests had reached.
    FObj::ReportLeaks();  // an empty table: only frees it
    struct Step {
        int objects;
        int buckets;
    };
    // Growth comes with the first object above three quarters, rounded down: 101 buckets hold 75
    // objects and 203 hold 152. Each new size is twice the old one plus 1, so 101 becomes 203 and
    // then 407.
    const Step steps[] = {{1, 101}, {75, 101}, {76, 203}, {152, 203}, {153, 407}};
    int made = 0;
    for (const Step& step : steps) {
        // The counter carries on from step to step, so each step adds only the objects still
        // missing from its total.
        for (; made < step.objects; ++made) {
            keep(FObj::Get(("$grow/" + std::to_string(made) + ".tdoc").c_str()));
        }
        EXPECT_EQ(NameTable::Count(), step.objects);
        EXPECT_EQ(NameTable::BucketCount(), step.buckets) << step.objects << " objects";
    }
    // Every object is still found after the moves.
    for (int i = 0; i < made; ++i) {
        EXPECT_EQ(FObj::Exist(("$grow/" + std::to_string(i) + ".tdoc").c_str()), 1);
    }
}

TEST_F(FObjTest, WalkVisitsEveryObjectOnceFromTheHighestBucketDown) {
    constexpr int kObjects = 40;
    for (int i = 0; i < kObjects; ++i) {
        keep(FObj::Get(("$walk/" + std::to_string(i) + ".tdoc").c_str()));
    }
    // Each step of the walk starts from the previous object, so the lock is held throughout to
    // keep other threads from changing the table in between.
    GObj::EnterCS();
    std::vector<FObj*> seen;
    for (FObj* object = FObj::NextFObj(nullptr); object; object = FObj::NextFObj(object)) {
        seen.push_back(object);
    }
    GObj::LeaveCS();
    ASSERT_EQ(seen.size(), static_cast<size_t>(kObjects));
    for (size_t i = 1; i < seen.size(); ++i) {
        // Equality is allowed because several objects may share a bucket.
        EXPECT_GE(bucketOf(seen[i - 1]), bucketOf(seen[i]));
    }
}

TEST_F(FObjTest, TwoThreadsAskingForOneAbsentNameGetOneObject) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        // A new name for each round, so it is absent when the threads start.
        const std::string name = "$race/" + std::to_string(round) + ".tdoc";
        TestDoc::made = 0;
        TestDoc::loads[name] = [](TestDoc&) {
            // Stretches the load so that the other threads ask while it is still under way.
            for (int i = 0; i < 2000; ++i) {
                std::this_thread::yield();
            }
            return 1;
        };
        // Lets all eight threads go at once; otherwise the first might finish loading before the
        // last one starts.
        std::barrier start(kThreads);
        std::vector<FObj*> got(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                got[t] = FObj::Get(name.c_str());
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(TestDoc::made, 1);
        for (FObj* object : got) {
            EXPECT_EQ(object, got[0]);
            // Called only after all threads have been joined, since the list of held references
            // has no lock. Each Get added one reference, so eight entries are needed.
            keep(object);
        }
        EXPECT_EQ(got[0]->LinkCount(), kThreads);
    }
}

TEST_F(FObjTest, ANameAskedForWhileItLoadsCountsAsNotLoaded) {
    // a names itself; b names c, which names b again.
    std::map<std::string, FObj*> inner;
    // Builds a load function that asks for another object, notes what it got and releases it at
    // once. It returns 1 even when it got null, so the outer load still succeeds.
    auto asks = [&inner](const char* other) {
        return [&inner, other](TestDoc&) {
            FObj* got = FObj::Get(other);
            inner[other] = got;
            if (got) {
                got->Unlink();
            }
            return 1;
        };
    };
    TestDoc::loads["$loop/a.tdoc"] = asks("$loop/a.tdoc");
    TestDoc::loads["$loop/b.tdoc"] = asks("$loop/c.tdoc");
    TestDoc::loads["$loop/c.tdoc"] = asks("$loop/b.tdoc");

    EXPECT_NE(keep(FObj::Get("$loop/a.tdoc")), nullptr);
    EXPECT_EQ(inner["$loop/a.tdoc"], nullptr);

    // Loading b asks for c, and c's load asks for b, which is still loading and therefore comes
    // back null. c succeeds all the same and is handed to b.
    EXPECT_NE(keep(FObj::Get("$loop/b.tdoc")), nullptr);
    EXPECT_EQ(inner["$loop/b.tdoc"], nullptr);
    EXPECT_NE(inner["$loop/c.tdoc"], nullptr);  // c loaded inside b, then was released
}

TEST_F(FObjTest, LeakReportReleasesTheFirstObjectOfEachBucketAndFreesTheTable) {
    // Neither pointer goes to keep, because the report gives up one reference of each on its own.
    FObj* kept = FObj::Get("$leak/a.tdoc");
    FObj* leaked = FObj::Get("$leak/b.tdoc");
    ASSERT_TRUE(kept && leaked);
    // Only the first object of a bucket is released, so the counts below hold only if the two do
    // not share one.
    ASSERT_NE(bucketOf(kept), bucketOf(leaked));
    // The second reference keeps this object alive through the report, so its pointer may still be
    // used afterwards.
    kept->Link();
    const int before = TestDoc::destroyed;
    FObj::ReportLeaks();
    EXPECT_EQ(TestDoc::destroyed, before + 1);  // leaked had one reference, kept two
    EXPECT_EQ(NameTable::BucketCount(), 0);
    EXPECT_EQ(FObj::Exist("$leak/a.tdoc"), 0);
    EXPECT_EQ(kept->LinkCount(), 1);
    // The last Unlink must work even though the table that held the name is gone.
    kept->Unlink();
    EXPECT_EQ(TestDoc::destroyed, before + 2);
    // The next insertion makes a new table.
    keep(FObj::Get("$leak/c.tdoc"));
    EXPECT_EQ(NameTable::BucketCount(), NameTable::kFirstBuckets);
}

}  // namespace
}  // namespace corelib
