// Native objects for the managed tests: a wrapped class, a class whose wrapper type no assembly has, and a
// file-object class with the extension "tobj" wrapped by dornel.core.WFObj.
#include "core/Clock.h"
#include "core/FObj.h"
#include "core/GObj.h"

#include <atomic>

namespace {

std::atomic<int> g_deaths = 0;

corelib::CppClass g_wrappedClass("TestWrapped");
corelib::WrapClass g_wrappedWrap("dornel.tests.TestWrapper");
corelib::WrapClass g_missingWrap("dornel.tests.NoSuchWrapper");
corelib::WrapClass g_unheardWrap("dornel.tests.NeverAskedBefore");
corelib::WrapClass g_fileWrap("dornel.core.WFObj");

class Wrapped : public corelib::GObj {
public:
    Wrapped(bool clonable, corelib::WrapClass* wrap) : m_clonable(clonable), m_wrap(wrap) {}
    ~Wrapped() noexcept(false) override { ++g_deaths; }
    corelib::CppClass* GetCppClass() const override { return &g_wrappedClass; }
    corelib::WrapClass* GetWrapClass() const override { return m_wrap; }
    GObj* Clone() override { return m_clonable ? new Wrapped(true, m_wrap) : nullptr; }

private:
    bool m_clonable;
    corelib::WrapClass* m_wrap;
};

class TestFile : public corelib::FObj {
public:
    static inline corelib::CppClass s_class{"TestFile"};
    ~TestFile() noexcept(false) override { ++g_deaths; }
    corelib::CppClass* GetCppClass() const override { return &s_class; }
    corelib::WrapClass* GetWrapClass() const override { return &g_fileWrap; }
    int Load() override { return 1; }
    int reLoad() override { return 1; }
};

corelib::TFObjLink<TestFile> g_testFileLink(&TestFile::s_class, "tobj");

}  // namespace

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

/// A new object with one reference; wrapper 0: dornel.tests.TestWrapper, 1: a type no assembly has, 2: none,
/// 3: another type no assembly has, asked for by one test only.
TEST_EXPORT void* TestObjects_New(int clonable, int wrapper) {
    corelib::WrapClass* wraps[] = {&g_wrappedWrap, &g_missingWrap, nullptr, &g_unheardWrap};
    return new Wrapped(clonable != 0, wraps[wrapper]);
}

TEST_EXPORT int TestObjects_Deaths() {
    return g_deaths;
}

/// The engine clock as native code reads it.
TEST_EXPORT double TestObjects_GameTime() { return rts::GetGameTime(); }
TEST_EXPORT double TestObjects_RealTime() { return rts::GetRealTime(); }
