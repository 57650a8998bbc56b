/*
 * Rewrites a shader compiler's log into the error and warning form the engine reads, and builds
 * single lines in that form on request. reformatCompilerLog splits the log and sorts its lines by
 * how they begin; locate and parserLine then take the line number and text out of each form. Both
 * the log path and the single-line functions end in formatLine, so a change to the output format
 * belongs there. Nothing is kept between calls.
 */
#include "platform/shader/CompilerMessages.h"

#include <cctype>

namespace dornel::platform::shader {
namespace {

struct Located {
    int line = 0;
    std::string text;
};

/// "name:LINE: text" (the name being the one given, or any text without a line number in it).
Located locate(std::string_view rest, const std::string& name) {
    Located located;
    size_t at = std::string_view::npos;
    if (!name.empty() && rest.substr(0, name.size()) == name && rest.size() > name.size() && rest[name.size()] == ':') {
        at = name.size() + 1;
    } else {
        // A string number, or a name the compiler invented: the last "X:" before "LINE:".
        for (size_t colon = rest.find(':'); colon != std::string_view::npos; colon = rest.find(':', colon + 1)) {
            // The first colon followed by digits and another colon wins: in "0:12: bad type" the
            // colon at index 1 is followed by "12:", so at becomes 2 and the line is 12.
            size_t digits = colon + 1;
            while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits]))) {
                ++digits;
            }
            if (digits > colon + 1 && digits < rest.size() && rest[digits] == ':') {
                at = colon + 1;
                break;
            }
        }
    }
    if (at == std::string_view::npos) {
        located.text = std::string(rest);
        return located;
    }
    size_t digits = at;
    while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits]))) {
        located.line = located.line * 10 + (rest[digits] - '0');
        ++digits;
    }
    // A matching name without a complete number behind it, as in "a.hlsl: text", ends here. Digits
    // already read are discarded, and the whole input stays as the text, name included.
    if (digits == at || digits >= rest.size() || rest[digits] != ':') {
        located.line = 0;
        located.text = std::string(rest);
        return located;
    }
    size_t text = digits + 1;
    while (text < rest.size() && rest[text] == ' ') {
        ++text;
    }
    located.text = std::string(rest.substr(text));
    while (!located.text.empty() && std::isspace(static_cast<unsigned char>(located.text.back()))) {
        located.text.pop_back();
    }
    return located;
}

std::string formatLine(const std::string& name, int line, std::string_view severity, MessageCode code,
                       const std::string& text) {
    // The column is fixed at 0. "a.hlsl", 12, "error" and Compile give "a.hlsl(12,0): error X3000:
    // " and the text; the newline is part of the result, so lines can be appended directly.
    return name + "(" + std::to_string(line) + ",0): " + std::string(severity) + " X" +
           std::to_string(static_cast<int>(code)) + ": " + text + "\n";
}

/// "name(LINE): error at column C, text" written by the HLSL parser itself.
bool parserLine(std::string_view raw, const std::string& name, Located& out) {
    if (raw.substr(0, name.size()) != name || raw.size() <= name.size() || raw[name.size()] != '(') {
        return false;
    }
    const size_t close = raw.find("): error", name.size());
    if (close == std::string_view::npos) {
        return false;
    }
    // A later false return can leave out.line partly filled, so out counts only when the result is
    // true.
    out.line = 0;
    for (size_t i = name.size() + 1; i < close; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(raw[i]))) {
            return false;
        }
        out.line = out.line * 10 + (raw[i] - '0');
    }
    // Starting behind the comma drops the column: "a.hlsl(7): error at column 5, syntax error"
    // leaves "syntax error".
    const size_t comma = raw.find(", ", close);
    out.text = std::string(raw.substr(comma == std::string_view::npos ? close + 9 : comma + 2));
    return true;
}

}  // namespace

std::string errorLine(const std::string& name, int line, MessageCode code, const std::string& text) {
    return formatLine(name, line, "error", code, text);
}

std::string warningLine(const std::string& name, int line, MessageCode code, const std::string& text) {
    return formatLine(name, line, "warning", code, text);
}

std::string reformatCompilerLog(std::string_view log, const std::string& name, MessageCode code) {
    constexpr std::string_view kError = "ERROR: ";
    constexpr std::string_view kWarning = "WARNING: ";
    std::string result;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string_view::npos) {
            end = log.size();
        }
        std::string_view raw = log.substr(start, end - start);
        start = end + 1;
        // Text without a position is not trimmed further on, so a carriage return left here would
        // reach the output.
        if (!raw.empty() && raw.back() == '\r') {
            raw.remove_suffix(1);
        }
        Located located;
        if (raw.substr(0, kError.size()) == kError) {
            located = locate(raw.substr(kError.size()), name);
            // "ERROR: 3 compilation errors.  No code generated." sums up the lines before it.
            if (located.line == 0 && located.text.find("compilation errors") != std::string::npos) {
                // An error that has a line number is kept even if its text contains these words.
                continue;
            }
            result += formatLine(name, located.line, "error", code, located.text);
        } else if (raw.substr(0, kWarning.size()) == kWarning) {
            located = locate(raw.substr(kWarning.size()), name);
            result += formatLine(name, located.line, "warning", code, located.text);
        } else if (parserLine(raw, name, located)) {
            result += formatLine(name, located.line, "error", code, located.text);
        } else if (!raw.empty()) {
            result += formatLine(name, 0, "error", code, std::string(raw));
        }
    }
    return result;
}

}  // namespace dornel::platform::shader
