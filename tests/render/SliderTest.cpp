// Sliders and flag sets: registration, state changes with their fallback, hooks, events, names, statuses.
#include "render/TFlagStates.h"
#include "render/TSlidersList.h"

#include "file/FatalError.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace corelib;

namespace {

/// Counts the hooks and remembers the previous values they saw.
class CountingSlider : public TSliderStates {
public:
    using TSliderStates::TSliderStates;
    // The old states are kept in order, so a test sees both how often the hook ran and from which
    // state each change started.
    void OnChanged(int oldState) override { changed.push_back(oldState); }
    void OnStateSet() override { ++stateSet; }
    std::vector<int> changed;
    int stateSet = 0;
};

class CountingFlags : public TFlagStates {
public:
    using TFlagStates::TFlagStates;
    void OnFlagsChanged(unsigned oldFlags) override { changedFrom.push_back(oldFlags); }
    void OnStateSet() override { ++stateSet; }
    std::vector<unsigned> changedFrom;
    int stateSet = 0;
};

struct Listener : accessor {
    int slider = 0, flags = 0;
    static void onSlider(void* self, TSliderStates*) { ++static_cast<Listener*>(self)->slider; }
    // The pointer comes back as void, and the cast is only right because the listener's own
    // address was subscribed as the second argument.
    static void onFlags(void* self, TFlagStates*) { ++static_cast<Listener*>(self)->flags; }
};

bool g_created = false;
int g_flushes = 0;

class SliderTest : public ::testing::Test {
protected:
    // The list and the context hooks are global. Each test starts with an empty list, without a
    // created context and with no flushes counted, and can switch the context on by setting the
    // flag.
    void SetUp() override {
        SlidersList.ClearAll();
        g_created = false;
        g_flushes = 0;
        sliderContextHooks().created = [] { return g_created; };
        sliderContextHooks().renderFlush = [] { ++g_flushes; };
    }
    void TearDown() override {
        SlidersList.ClearAll();
        sliderContextHooks() = SliderContextHooks();
    }
};

// Indexed by state number for sliders and by bit number for flag sets.
const char* const kFour[] = {"zero", "one", "two", "three"};

TEST_F(SliderTest, UnavailableStatesFallDownToTheNearestAvailableElseTheDefault) {
    // The default state becomes available on registration, so only state 0 has to be added here.
    auto* s = new CountingSlider(0, 3, 2, 0, "Q", kFour);
    s->AddStatus(0, kStatusAvailable);  // 0 and 2 available (2 as the default)
    struct Case {
        int request, answer;
    };
    // From 3 the search goes down to 2, from 1 down to 0. The requests 4 and -1 lie outside the
    // range and end at the default 2.
    const Case cases[] = {{3, 2}, {1, 0}, {2, 2}, {4, 2}, {-1, 2}};
    for (const Case& c : cases) {
        // Puts the slider back to a known state, so that each answer comes from the request and
        // not from the case before.
        s->setState(2);
        EXPECT_EQ(c.answer, s->setState(c.request)) << c.request;
    }
    // Nothing available below the request: the default, available or not.
    auto* t = new TSliderStates(0, 3, 3, 0, "T", nullptr);
    t->SetStatus(3, 0);
    t->AddStatus(2, kStatusAvailable);
    t->setState(2);
    // Neither 1 nor 0 is available, and the search does not look upwards to the available 2. It
    // ends at the default 3, although that state's status was cleared.
    EXPECT_EQ(3, t->setState(1));
    EXPECT_EQ(kStatusInvalid, t->getStateStatus(4));
    EXPECT_EQ(kStatusInvalid, t->getStateStatus(-1));
    EXPECT_STREQ("Invalid", s->nameState(4));
    EXPECT_STREQ("three", s->nameState(3));
    // Without a name table the number itself is the name, even outside the range, whereas a slider
    // with names answers "Invalid".
    EXPECT_STREQ("-1", t->nameState(-1));
}

TEST_F(SliderTest, AChangeCallsTheHooksAndRaisesOnlyWithACreatedContext) {
    auto* s = new CountingSlider(0, 2, 0, 1, "S", nullptr);
    // Without this only the default would be available, and setState(1) would fall back to 0.
    for (int st = 0; st <= 2; ++st) {
        s->AddStatus(st, kStatusAvailable);
    }
    Listener listener;
    s->changeEvent.Subscribe(&listener, &listener, Listener::onSlider);

    EXPECT_EQ(0, s->setState(0));  // to the current state: nothing
    EXPECT_EQ(0, s->stateSet);
    // The slider's own hooks run without a context; only the flush and the event wait for one, as
    // the counts after g_created is set show.
    EXPECT_EQ(1, s->setState(1));
    EXPECT_EQ(1, s->stateSet);
    EXPECT_EQ(std::vector<int>{0}, s->changed);
    EXPECT_EQ(0, TSliderStates::GetPrevState());
    EXPECT_EQ(0, listener.slider) << "no created context, no event";
    EXPECT_EQ(0, g_flushes);

    g_created = true;
    EXPECT_EQ(2, s->setState(2));
    EXPECT_EQ(1, g_flushes);
    EXPECT_EQ(1, listener.slider);
    EXPECT_EQ(1, TSliderStates::GetPrevState());
    EXPECT_TRUE(s->isPermanent());
}

TEST_F(SliderTest, FlagSetsNumberTheirStatesByBits) {
    auto* f = new CountingFlags(0xF, 8, 0, "F", kFour);
    EXPECT_EQ(0, f->firstState());
    EXPECT_EQ(4, f->countStates());
    EXPECT_FALSE(f->isPermanent());
    for (int bit = 0; bit < 4; ++bit) {
        EXPECT_EQ(kStatusAvailable, f->getStateStatus(bit));
        EXPECT_EQ(bit == 3, f->GetFlag(bit));
        EXPECT_EQ(bit == 3, f->GetDefaultFlag(bit));
    }
    Listener listener;
    f->flagsEvent.Subscribe(&listener, &listener, Listener::onFlags);
    // Setting a flag to the value it has still runs OnStateSet, unlike a slider's setState to its
    // current state, but it reports no change and raises no event.
    EXPECT_EQ(1, f->SetFlag(3, 1));  // already on
    EXPECT_EQ(1, f->stateSet);
    EXPECT_TRUE(f->changedFrom.empty());
    EXPECT_EQ(0, listener.flags);

    // The mask limits names and statuses, not SetFlag: bit 9 is added to the 8 already set, 0x200
    // + 0x8 = 0x208, though its status stays invalid.
    EXPECT_EQ(1, f->SetFlag(9, 1));  // outside the mask, inside the word
    EXPECT_EQ(0x208u, f->flags());
    EXPECT_EQ(std::vector<unsigned>{8}, f->changedFrom);
    EXPECT_EQ(8u, TFlagStates::GetPrevFlags());
    EXPECT_EQ(1, listener.flags) << "the flag event is raised without a context too";
    EXPECT_STREQ("Invalid", f->nameState(9));
    EXPECT_EQ(kStatusInvalid, f->getStateStatus(9));
    EXPECT_EQ(2, f->stateSet);

    // A mask with holes: bits inside the range but outside the mask are not enabled.
    auto* holes = new TFlagStates(0b1010, 0xFF, 1, "H", nullptr);
    // The states span the lowest to the highest mask bit, 1 to 3, which makes three with the hole
    // at bit 2 included. That hole carries the permanent status but is not available.
    EXPECT_EQ(1, holes->firstState());
    EXPECT_EQ(3, holes->countStates());
    EXPECT_EQ(kStatusPermanent | kStatusAvailable, holes->getStateStatus(1));
    EXPECT_EQ(kStatusPermanent, holes->getStateStatus(2));
    // The starting 0xFF is cut to the mask. The current flags keep their bit positions, while the
    // defaults are moved down by the first state: 0b1010 >> 1 = 0b101.
    EXPECT_EQ(0b1010u, holes->flags());
    EXPECT_EQ(0b101u, holes->defaultFlags());
}

TEST_F(SliderTest, FlagNumbersOutsideTheWordAreRefused) {
    auto* f = new TFlagStates(0xF, 0, 0, "W", nullptr);
    // 32 is the first number past the word. Shifting a 32-bit value by 32 or more, or by a
    // negative amount, is undefined in C++, so the number has to be refused before any shift.
    for (int flag : {32, -1, 1000}) {
        std::string line = dornel::test::fatalLine([&] { f->SetFlag(flag, 1); });
        EXPECT_NE(std::string::npos, line.find("outside the 32-bit word")) << flag;
        dornel::test::fatalLine([&] { f->GetFlag(flag); });
        dornel::test::fatalLine([&] { f->GetDefaultFlag(flag); });
    }
    EXPECT_EQ(0u, f->flags());
}

TEST_F(SliderTest, RegistrationListsInOrderAndDropsEmptyAndOverflowingSliders) {
    dornel::test::LogCapture log(1);
    // The range runs from 3 to 2 and so holds no state, not even its own default 3.
    auto* empty = new TSliderStates(3, 2, 3, 0, "Empty", nullptr);
    EXPECT_TRUE(log.contains("*** Slider 'Empty' registration failed. It contains no elements!"));
    EXPECT_FALSE(empty->isListed());
    EXPECT_EQ(0, SlidersList.GetCount());
    EXPECT_EQ(kStatusInvalid, empty->getStateStatus(3));
    // A slider that was not listed is not released by the list, so the test drops it itself.
    empty->Unlink();
    auto* noFlags = new TFlagStates(0, 0, 0, "NoFlags", nullptr);
    EXPECT_FALSE(noFlags->isListed());
    noFlags->Unlink();

    std::vector<TSliderStates*> made;
    for (int i = 0; i < TSlidersList::kCapacity; ++i) {
        made.push_back(new TSliderStates(0, 0, 0, 0, "s", nullptr));
    }
    EXPECT_EQ(made[0], SlidersList.Get(0));
    EXPECT_EQ(made[255], SlidersList.Get(255));
    // Emptied so that the check below concerns the extra slider alone: one too many is left out
    // without a log line, unlike an empty one.
    log.clear();
    auto* extra = new TSliderStates(0, 0, 0, 0, "extra", nullptr);
    EXPECT_FALSE(extra->isListed());
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(256, SlidersList.GetCount());
    EXPECT_EQ(nullptr, SlidersList.Get(256));
    EXPECT_EQ(nullptr, SlidersList.Get(-1));
    extra->Unlink();
}

TEST_F(SliderTest, ADefaultOutsideTheRangeIsRefused) {
    std::string line = dornel::test::fatalLine([] { new TSliderStates(0, 2, 5, 0, "Far", nullptr); });
    EXPECT_NE(std::string::npos, line.find("default state 5 is outside 0..2"));
    // The refusal comes before registration, so the list does not keep a pointer to an unfinished
    // slider.
    EXPECT_EQ(0, SlidersList.GetCount());
}

int g_simpleState = 1;
// One function answers everything by code: -1 gives the current state, -2 the highest, -3 the
// default, 0 and up sets a state, and -4 and below asks about the availability of state -4 - code.
// State 2 is asked as -6 and answers 1, state 1 as -5 and answers 0.
int simpleState(int code) {
    switch (code) {
        case -1: return g_simpleState;
        case -2: return 4;
        case -3: return 2;
        default:
            if (code >= 0) return g_simpleState = code > 4 ? 4 : code;
            return (-4 - code) % 2 == 0;  // even states are available
    }
}
const char* simpleName(int index) {
    // The highest state is 4 but there are four names, so the remainder keeps the index inside the
    // table: 4 gives "zero".
    return index < 0 ? "Simple" : kFour[index % 4];
}

TEST_F(SliderTest, SimpleSlidersTranslateToTheirFunctions) {
    SimpleSlider s(simpleState, simpleName);
    EXPECT_STREQ("Simple", s.name());
    EXPECT_EQ(0, s.firstState());
    EXPECT_EQ(5, s.countStates());
    EXPECT_EQ(2, s.defaultState());
    EXPECT_EQ(1, s.getState());
    EXPECT_EQ(2, s.setState(3));
    // The requested 3 is what the function stored; the 2 returned by setState is not the state
    // reached.
    EXPECT_EQ(3, s.getState());
    // Negative arguments must not reach the function, where they are codes: -1 would ask for the
    // current state and answer 3. In the same way getStateStatus(-1) would turn into -3, the
    // question for the default.
    EXPECT_EQ(0, s.setState(-1));
    EXPECT_EQ(3, s.getState());
    EXPECT_EQ(kStatusAvailable, s.getStateStatus(2));
    EXPECT_EQ(0, s.getStateStatus(1));
    EXPECT_EQ(0, s.getStateStatus(-1));
    EXPECT_STREQ("", s.nameState(-1));
    EXPECT_STREQ("two", s.nameState(2));
    EXPECT_STREQ("GenericSlider", s.GetCppClass()->Name());
    EXPECT_STREQ("dornel.core.WCfgIntCore", s.GetWrapClass()->Name());
    TFlagStates* f = new TFlagStates(1, 0, 0, "f", nullptr);
    EXPECT_STREQ("TFlagStates", f->GetCppClass()->Name());
    EXPECT_STREQ("dornel.core.WCfgFlagsCore", f->GetWrapClass()->Name());
}

}  // namespace
