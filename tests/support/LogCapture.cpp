/*
 * Redirects the engine's console writer into one file-wide list, guarded by a mutex because
 * several threads may log. The writer is a plain function without an instance, so captures share
 * that list and constructing one empties it.
 */
#include "support/LogCapture.h"

#include "core/Error.h"

#include <gtest/gtest.h>

namespace dornel::test {
namespace {

std::mutex g_lock;
std::vector<std::string> g_lines;

}  // namespace

LogCapture::LogCapture(int level) : m_savedLevel(corelib::logLevel), m_savedClrType(corelib::enableClrType) {
    // Runs before collect is installed, so lines still waiting from earlier work do not enter this
    // capture.
    clear();
    corelib::logLevel = level;
    corelib::setConsoleWriter(&LogCapture::collect);
    corelib::enableClrType = 1;
}

LogCapture::~LogCapture() {
    corelib::FlushWaitingLines();  // what the engine's threads logged meanwhile is the capture's
    corelib::enableClrType = m_savedClrType;
    corelib::setConsoleWriter(nullptr);
    corelib::logLevel = m_savedLevel;
}

void LogCapture::collect(const char* line) {
    std::lock_guard lock(g_lock);
    g_lines.emplace_back(line);
}

std::vector<std::string> LogCapture::lines() const {
    // Must precede the lock: flushed lines arrive through collect, which takes the same
    // non-recursive mutex.
    corelib::FlushWaitingLines();  // the lines of the engine's threads wait for this thread
    std::lock_guard lock(g_lock);
    return g_lines;
}

std::string LogCapture::onlyLine() const {
    std::vector<std::string> all = lines();
    EXPECT_EQ(all.size(), 1u) << "log lines written";
    return all.empty() ? std::string() : all.front();
}

bool LogCapture::contains(const std::string& text) const {
    for (const std::string& line : lines()) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void LogCapture::clear() {
    corelib::FlushWaitingLines();
    std::lock_guard lock(g_lock);
    g_lines.clear();
}

}  // namespace dornel::test
