#pragma once
/// Collects the log lines written while the fixture lives (through the console hook of the log sink) and
/// sets the log level for that time. Lines of every thread are collected (those of the engine's threads as
/// the test's thread asks for the lines); the previous state comes back when the fixture ends.

#include <mutex>
#include <string>
#include <vector>

namespace dornel::test {

class LogCapture {
public:
    explicit LogCapture(int level = 2);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    /// The only line written; fails the test when there were none or several.
    std::string onlyLine() const;
    /// True when a line contains the text.
    bool contains(const std::string& text) const;
    void clear();

private:
    static void collect(const char* line);

    int m_savedLevel;
    int m_savedClrType;
};

}  // namespace dornel::test
