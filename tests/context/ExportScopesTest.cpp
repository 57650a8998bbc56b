// The host's create, created and destroy run inside a stack-trace scope: an engine error raised within
// them (here: seen from the events they raise) would leave a crash report.
#include "context/ContextEvents.h"
#include "context/D3D11context.h"
#include "core/CrashDump.h"
#include "core/Event.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Declared by hand, so these must be kept equal to the definitions: C linkage puts no parameter
// types into the name, and the linker would not notice a difference.
extern "C" const char* WRenderContext_Create(const char16_t* title, int32_t* mode, int32_t* caps, int left, int top);
extern "C" void WRenderContext_Created(const uint8_t* paths, int length, int count);
extern "C" void WRenderContext_Destroy(bool restoreMode);

namespace corelib::testing {
namespace {

class ScopeProbe : public accessor {
public:
    ScopeProbe() {
        // The depth is read inside the callback, because the scope has ended again by the time the
        // exported function returns.
        g_ContextCreatedEvent.Subscribe(this, this, [](void* self) {
            static_cast<ScopeProbe*>(self)->seen.push_back("create " + std::to_string(activeStackTraceScopes()));
        });
        g_DeviceEvent.Subscribe(this, this, [](void* self, int restore) {
            // The device event carries 1 when created raises it and 0 when destroy does.
            static_cast<ScopeProbe*>(self)->seen.push_back((restore ? "created " : "destroy ") +
                                                           std::to_string(activeStackTraceScopes()));
        });
    }
    std::vector<std::string> seen;
};

TEST(ExportScopesTest, CreateCreatedAndDestroyRunInsideAStackTraceScope) {
    Context::initStartUp();
    ScopeProbe probe;
    // Taken before the calls, so the test also works when it already runs inside a scope itself.
    const int outside = activeStackTraceScopes();
    const std::string inside = std::to_string(outside + 1);
    int32_t mode[8] = {16, 16, 32, 60, 0, 0, 0, 0};
    int32_t caps[21] = {};
    ASSERT_EQ(WRenderContext_Create(u"scopes", mode, caps, -2000, -2000), nullptr);
    WRenderContext_Created(nullptr, 0, 0);
    WRenderContext_Destroy(true);
    EXPECT_EQ(activeStackTraceScopes(), outside) << "every scope ended";
    ASSERT_GE(probe.seen.size(), 3u);
    EXPECT_EQ(probe.seen.front(), "create " + inside);
    for (const std::string& line : probe.seen) {
        // The text after the space is the depth; it must be exactly one more than outside, so the
        // calls neither nest scopes nor leave one open.
        EXPECT_EQ(line.substr(line.find(' ') + 1), inside) << line;
    }
    EXPECT_EQ(context, nullptr);
}

}  // namespace
}  // namespace corelib::testing
