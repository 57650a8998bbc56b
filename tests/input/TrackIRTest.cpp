// The head tracker over a stand-in client library built beside the tests.

#include "input/TrackIR.h"
#include "platform/files/SharedLibrary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

namespace pf = dornel::platform::files;

const std::string kStubs = DORNEL_TRACKER_STUBS;

/// The stand-in's own controls, reached through the same library the tracker opened.
class Stub {
public:
    // The loader keeps one copy of a library that is opened twice, so these controls act on the
    // state the tracker sees. Holding it open here also keeps the call record readable after the
    // tracker has let go.
    explicit Stub(const std::string& folder) {
        m_library.open(folder + "/NPClient64.so");
        m_calls = reinterpret_cast<const char* (*)()>(m_library.symbol("Stub_Calls"));
        m_reset = reinterpret_cast<void (*)(const char*)>(m_library.symbol("Stub_Reset"));
        m_frame = reinterpret_cast<void (*)(uint16_t, float, float, float, float, float, float)>(
            m_library.symbol("Stub_SetFrame"));
    }
    // To be checked before anything else is used: the other methods call through the pointers
    // without a test, and a library that did not open leaves them null.
    bool usable() const { return m_calls && m_reset && m_frame; }
    std::string calls() const { return m_calls(); }
    // Empties the call record and names the function that is to fail next.
    void reset(const char* failing = "") { m_reset(failing); }
    void frame(uint16_t signature, float yaw, float pitch, float roll, float x, float y, float z) {
        m_frame(signature, yaw, pitch, roll, x, y, z);
    }

private:
    pf::SharedLibrary m_library;
    const char* (*m_calls)() = nullptr;
    void (*m_reset)(const char*) = nullptr;
    void (*m_frame)(uint16_t, float, float, float, float, float, float) = nullptr;
};

class TrackIRTest : public ::testing::Test {
protected:
    // The tracker and the environment both outlast a test, so they are cleared here even if an
    // assertion ended it early.
    void TearDown() override {
        rts::TrackIR_destroy();
        unsetenv("DORNEL_TRACKER_PATH");
    }
    void useFolder(const std::string& folder) { setenv("DORNEL_TRACKER_PATH", folder.c_str(), 1); }
};

TEST_F(TrackIRTest, TheFolderComesFromTheEnvironmentWithinItsLength) {
    struct Case {
        const char* value;  // null: unset
        bool used;
    };
    // These strings must live as long as the cases, which hold only pointers into them. 259
    // characters is the longest folder accepted; 260 is refused.
    const std::string longest(259, 'a');
    const std::string tooLong(260, 'a');
    const Case cases[] = {{nullptr, false}, {"", false}, {longest.c_str(), true}, {tooLong.c_str(), false}};
    for (const Case& c : cases) {
        if (c.value) {
            setenv("DORNEL_TRACKER_PATH", c.value, 1);
        } else {
            unsetenv("DORNEL_TRACKER_PATH");
        }
        const char* folder = rts::GetNPClientLocation();
        EXPECT_EQ(folder != nullptr, c.used) << (c.value ? std::string(c.value).size() : 0);
    }
    unsetenv("DORNEL_TRACKER_PATH");
    EXPECT_FALSE(rts::TrackIR_create(0));  // no folder: creation fails
    useFolder("/no/such/folder");
    EXPECT_FALSE(rts::TrackIR_create(0));  // no library
    // Called directly, the loading step names its failure with a result code, where TrackIR_create
    // only answers false.
    EXPECT_EQ(rts::NPClient_Init("/no/such/folder/"), rts::kNPResultUnbound);
}

TEST_F(TrackIRTest, ConnectsInOrderAndAnswersEachFrameOnce) {
    Stub stub(kStubs + "/full");
    ASSERT_TRUE(stub.usable());
    stub.reset();
    useFolder(kStubs + "/full/");  // a folder that ends in a slash gets no second one
    ASSERT_TRUE(rts::TrackIR_create(7));
    EXPECT_EQ(stub.calls(), "RegisterWindow QueryVersion RequestData119 StopCursor StartTransmission RegisterProfile ");
    EXPECT_TRUE(rts::TrackIR_create(7));  // connected: answers true and calls nothing
    EXPECT_EQ(stub.calls(), "RegisterWindow QueryVersion RequestData119 StopCursor StartTransmission RegisterProfile ");

    stub.frame(5, 16383.f, -8191.5f, 0.f, -16383.f, 1638.3f, 0.f);
    float values[6] = {};
    ASSERT_TRUE(rts::TrackIR_get(values, 6));
    EXPECT_FLOAT_EQ(values[0], 180.f);
    EXPECT_FLOAT_EQ(values[1], -90.f);
    EXPECT_FLOAT_EQ(values[2], 0.f);
    EXPECT_FLOAT_EQ(values[3], -1.f);
    EXPECT_FLOAT_EQ(values[4], 0.1f);
    EXPECT_FALSE(rts::TrackIR_get(values, 6));  // the same frame again
    stub.frame(6, 0, 0, 0, 0, 0, 0);
    // A refused read must not use up the frame: signature 6 is still new for the read with six
    // values.
    EXPECT_FALSE(rts::TrackIR_get(values, 5));  // too short an array
    EXPECT_TRUE(rts::TrackIR_get(values, 6));

    // Clears the record of the connection, so that only the closing calls are compared. They undo
    // the connection in reverse order.
    stub.reset();
    rts::TrackIR_destroy();
    EXPECT_EQ(stub.calls(), "StopTransmission StartCursor UnregisterWindow ");
    EXPECT_FALSE(rts::TrackIR_get(values, 6));
}

// Only completed steps are undone, the latest first. If StopCursor fails, the cursor is not
// started again but the window is unregistered; if StartTransmission fails, StartCursor comes
// before that. Each failure must leave the tracker unconnected, or the next round would answer
// true without a call.
TEST_F(TrackIRTest, ALateFailureUndoesTheStepsThatSucceeded) {
    Stub stub(kStubs + "/full");
    ASSERT_TRUE(stub.usable());
    struct Case {
        const char* failing;
        const char* calls;
    };
    const Case cases[] = {
        {"RegisterWindow", "RegisterWindow "},
        {"QueryVersion", "RegisterWindow QueryVersion UnregisterWindow "},
        {"StopCursor", "RegisterWindow QueryVersion RequestData119 StopCursor UnregisterWindow "},
        {"StartTransmission",
         "RegisterWindow QueryVersion RequestData119 StopCursor StartTransmission StartCursor UnregisterWindow "},
    };
    useFolder(kStubs + "/full");
    for (const Case& c : cases) {
        stub.reset(c.failing);
        EXPECT_FALSE(rts::TrackIR_create(0)) << c.failing;
        EXPECT_EQ(stub.calls(), c.calls) << c.failing;
    }
}

// Every function is looked up before the first one is called, so a library that lacks one is never
// left half connected. Afterwards NP_GetData answers with the unbound result and does not call
// through a missing function.
TEST_F(TrackIRTest, ALibraryWithoutOneOfItsFunctionsIsRefused) {
    Stub stub(kStubs + "/partial");
    ASSERT_TRUE(stub.usable());
    stub.reset();
    useFolder(kStubs + "/partial");
    EXPECT_FALSE(rts::TrackIR_create(0));
    EXPECT_EQ(stub.calls(), "");  // refused before any call
    EXPECT_EQ(rts::NP_GetData(nullptr), rts::kNPResultUnbound);
}

}  // namespace
