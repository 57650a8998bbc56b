// The error-only log and the console hook of the log sink, for the managed side.
#include "managed/exports/Bridge.h"

#include "core/Error.h"
#include "core/Utf16.h"

#include <string>

/// corelib.WErrorOnlyLog.setLog: the path of the error-only log file.
DORNEL_EXPORT(void) WErrorOnlyLog_setLog(const char16_t* path) {
    dornel::bridge::guarded([&] { corelib::setErrorOnlyLog(corelib::Utf16ToUtf8(path).c_str()); });
}

/// corelib.WErrorOnlyLog.log: appends one line; the result of the append is ignored.
DORNEL_EXPORT(void) WErrorOnlyLog_log(const char16_t* text) {
    dornel::bridge::guarded([&] { corelib::logInErrorOnlyLog(corelib::Utf16ToUtf8(text).c_str(), true); });
}

/// The managed console writer (a rooted delegate taking one UTF-8 line), or null.
DORNEL_EXPORT(void) Core_SetConsoleWriter(void* writer) {
    dornel::bridge::guarded([&] { corelib::setConsoleWriter(reinterpret_cast<corelib::ConsoleWriter>(writer)); });
}

/// The console switch of the log sink (corelib::enableClrType).
DORNEL_EXPORT(void) Core_SetClrType(int enable) {
    dornel::bridge::guarded([&] { corelib::enableClrType = enable; });
}
