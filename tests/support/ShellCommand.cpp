/*
 * Hands command lines to the system shell and quotes text for use in them.
 */
#include "support/ShellCommand.h"

#include <cstdio>
#include <cstdlib>

namespace dornel::test {

bool runQuietly(const std::string& command) {
    // The parentheses make the redirection cover the whole command; for "a; b" it would otherwise
    // silence only b.
    return std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0;
}

std::string commandOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(("(" + command + ") 2>/dev/null").c_str(), "r");
    if (!pipe) {
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    pclose(pipe);
    return out;
}

std::string shellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        // A quote inside the text closes the quoting, adds an escaped quote and reopens it.
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

}  // namespace dornel::test
