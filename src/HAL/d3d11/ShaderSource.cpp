/*
 * Builds the HLSL text handed to the compiler by plain string edits, and cuts useful pieces out of
 * shader text and compiler logs. PrepareShaderSource writes define lines, then the prelude, then
 * the source with its texture-unit words rewritten. ExpandIncludes gives a copy of its text to
 * expandInto, which calls itself for each included file and carries the chain of open files that
 * its cycle and depth checks read. ExtractSamplerStates leans on blockBrace to tell a block from a
 * plain declaration. The two message extractors work apart from the rest.
 */
#include "HAL/d3d11/ShaderSource.h"

#include "core/Error.h"
#include "file/File.h"
#include "sfs/StrSafe.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

namespace corelib {
namespace {

constexpr const char* kIncludeDirective = "#include";
constexpr size_t kIncludeDirectiveLength = 8;
constexpr const char* kTexUnit = "TEXUNIT";
constexpr size_t kTexUnitLength = 7;
constexpr size_t kExcerptLimit = 255;
constexpr int kExcerptLines = 4;

// '=' belongs to a define word, so "-DSIZE=4" is read as one word; a blank, '-' or other character
// ends it. The cast is needed because std::isalnum is undefined for negative values, which a plain
// char can hold for bytes outside ASCII.
bool isDefineChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '=';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isIdentifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

/// One "#define" line for a define word: its last '=' (not the first character) becomes a space.
std::string defineLine(std::string word) {
    // "SIZE=4" becomes "#define SIZE 4"; a word without '=' defines an empty macro.
    const size_t equals = word.rfind('=');
    if (equals != std::string::npos && equals != 0) {
        word[equals] = ' ';
    }
    return "#define " + word + "\r\n";
}

/// The macro a define word names: the part before its first '='.
std::string macroName(const std::string& word) {
    // The search starts at index 1, so a leading '=' stays part of the name, just as defineLine
    // leaves it in place.
    const size_t equals = word.find('=', 1);
    return equals == std::string::npos ? word : word.substr(0, equals);
}

// Stops at the first overlong word; out then keeps the lines added before it.
bool appendDefineLines(const char* defines, std::string& out, std::string& reason) {
    std::set<std::string> written;
    const char* at = defines;
    while ((at = std::strstr(at, "-D")) != nullptr) {
        at += 2;
        const char* end = at;
        while (isDefineChar(*end)) {
            ++end;
        }
        const std::string word(at, end);
        at = end;
        // A bare "-D" names nothing. at has already moved past it, so the loop still advances.
        if (word.empty()) {
            continue;
        }
        if (word.size() > kMaxDefineWord) {
            reason =
                "define longer than " + std::to_string(kMaxDefineWord) + " characters: -D" + word.substr(0, 32) + "...";
            return false;
        }
        // The set is keyed by macro name, so the first definition wins: "-DA=1 -DA=2" gives only
        // "#define A 1", and the compiler sees no redefinition.
        if (written.insert(macroName(word)).second) {
            out += defineLine(word);
        }
    }
    return true;
}

/// The vertex stage drops "TEXUNITn" with the colon before it; without a colon the word stays.
void dropVertexTexUnit(std::string& out, const char* word, size_t wordLength) {
    // out ends right before the word, so the colon is looked for by walking back over the blanks
    // at its end. "uv : TEXUNIT0" leaves "uv ", with the blank before the colon kept.
    size_t back = out.size();
    while (back > 0 && isBlank(out[back - 1])) {
        --back;
    }
    if (back > 0 && out[back - 1] == ':') {
        out.resize(back - 1);
    } else if (back == 0) {
        out.clear();
    } else {
        out.append(word, wordLength);
    }
}

// Copies the source in runs between the words. The digits are carried over as text, so in a stage
// other than 0 "TEXUNIT3" becomes "register(s3)".
void rewriteTexUnits(const char* source, int stage, std::string& out) {
    const char* at = source;
    const char* found;
    while ((found = std::strstr(at, kTexUnit)) != nullptr) {
        out.append(at, found);
        const char* digits = found + kTexUnitLength;
        const char* end = digits;
        while (std::isdigit(static_cast<unsigned char>(*end))) {
            ++end;
        }
        if (stage == 0) {
            dropVertexTexUnit(out, found, static_cast<size_t>(end - found));
        } else {
            out += "register(s";
            out.append(digits, end);
            out += ")";
        }
        at = end;
    }
    // The tail after the last word, or the whole source when none was found.
    out += at;
}

/// The position of the next "#include" (any case) not preceded directly by "//", or npos.
size_t findDirective(const std::string& text, size_t from) {
    // Adding on the left, not subtracting from size(), keeps the bound from wrapping when text is
    // shorter than the directive.
    for (size_t at = from; at + kIncludeDirectiveLength <= text.size(); ++at) {
        if (Mem_EqualNoCase(text.data() + at, kIncludeDirective, static_cast<int>(kIncludeDirectiveLength)) &&
            !(at >= 2 && text[at - 1] == '/' && text[at - 2] == '/')) {
            return at;
        }
    }
    return std::string::npos;
}

bool sameFile(const std::string& a, const std::string& b) {
    return a.size() == b.size() && Mem_EqualNoCase(a.data(), b.data(), static_cast<int>(a.size()));
}

/// Expands the directives of text in place; chain holds the files being expanded, outermost first.
bool expandInto(std::vector<std::string>& chain, std::string& text, bool& expanded, std::string& reason) {
    size_t from = 0;
    for (;;) {
        const size_t directive = findDirective(text, from);
        if (directive == std::string::npos) {
            return true;
        }
        const size_t open = text.find('"', directive + kIncludeDirectiveLength);
        // A missing opening quote passes npos on, so the one test below covers both quotes.
        const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
        if (close == std::string::npos) {
            return true;  // left for the preprocessor to report
        }
        const std::string name = text.substr(open + 1, close - open - 1);
        if (name.size() > kMaxIncludeName) {
            reason = "include name longer than " + std::to_string(kMaxIncludeName) + " characters";
            return false;
        }
        std::string path;
        // Names resolve against the innermost open file, chain.back(), not the outermost. When
        // that path has no folder, the scan of this text ends and the directive stays as written.
        if (!ResolveIncludePath(name, chain.back(), path)) {
            return true;
        }
        // Tested before the file is read, since a cycle would otherwise recurse until the depth
        // limit. Only files still open count, so two directives side by side may name the same
        // file.
        if (std::any_of(chain.begin(), chain.end(), [&](const std::string& p) { return sameFile(p, path); })) {
            reason = "include cycle: '" + path + "' includes itself";
            return false;
        }
        // chain also holds the outermost file, so 33 entries mean 32 nested includes, and one more
        // is refused.
        if (static_cast<int>(chain.size()) > kMaxIncludeDepth) {
            reason = "includes nest deeper than " + std::to_string(kMaxIncludeDepth);
            return false;
        }
        std::string included = ReadShaderFile(path);
        chain.push_back(path);
        bool inner = false;
        const bool ok = expandInto(chain, included, inner, reason);
        // Popped before ok is tested, so the chain is restored on failure too.
        chain.pop_back();
        if (!ok) {
            return false;
        }
        // The later position is edited first: inserting the slashes shifts everything behind them
        // by two, and close would then point to the wrong place.
        text.insert(close + 1, "\r\n" + included);
        text.insert(directive, "//");
        expanded = true;
        // Moves past the slashes and the directive word. The scan goes on through the inserted
        // text, where directives already expanded start with "//" and are passed over.
        from = directive + 2 + kIncludeDirectiveLength;
    }
}

/// After a keyword: the name, an optional array size and register clause, then '{' opens a block.
size_t blockBrace(const std::string& text, size_t at) {
    // Works on the parameter at itself, so each step below starts where the one before it stopped.
    auto skipBlanks = [&] {
        while (at < text.size() && isBlank(text[at])) {
            ++at;
        }
    };
    skipBlanks();
    const size_t nameStart = at;
    while (at < text.size() && isIdentifierChar(text[at])) {
        ++at;
    }
    if (at == nameStart) {
        return std::string::npos;
    }
    skipBlanks();
    if (at < text.size() && text[at] == '[') {
        at = text.find(']', at);
        if (at == std::string::npos) {
            return at;
        }
        ++at;
        skipBlanks();
    }
    if (at < text.size() && text[at] == ':') {
        ++at;
        skipBlanks();
        // at may equal text.size() here; compare then sees an empty piece and reports a mismatch,
        // without throwing.
        if (text.compare(at, 8, "register") != 0) {
            return std::string::npos;
        }
        at = text.find(')', at);
        if (at == std::string::npos) {
            return at;
        }
        ++at;
        skipBlanks();
    }
    // For "SamplerState s : register(s0);" the character here is ';', so the keyword is a plain
    // declaration and npos is returned.
    return at < text.size() && text[at] == '{' ? at : std::string::npos;
}

}  // namespace

// A zero or negative length gives an empty string without a call to Read.
std::string ReadShaderFile(const std::string& path) {
    File file;
    file.Open(path.c_str());
    const int length = file.FileLength();
    std::string text(static_cast<size_t>(std::max(length, 0)), '\0');
    if (length > 0) {
        file.Read(text.data(), static_cast<unsigned>(length));
    }
    file.Close();
    return text;
}

// Null defines, prelude and source each count as empty. Defines come first so that they are in
// effect for the prelude and source; only the source goes through rewriteTexUnits.
bool PrepareShaderSource(const char* source, const char* defines, int stage, const char* prelude, std::string& out,
                         std::string& reason) {
    out.clear();
    if (defines && !appendDefineLines(defines, out, reason)) {
        return false;
    }
    out += prelude ? prelude : "";
    rewriteTexUnits(source ? source : "", stage, out);
    return true;
}

bool ExpandIncludes(const std::string& includingPath, const std::string& text, std::string& out, std::string& reason) {
    // Cleared first because an empty reason is what tells "nothing to expand" from "refused"; both
    // return false.
    reason.clear();
    out = text;
    std::vector<std::string> chain{includingPath};
    bool expanded = false;
    if (!expandInto(chain, out, expanded, reason)) {
        return false;
    }
    return expanded;
}

bool ResolveIncludePath(const std::string& name, const std::string& includingPath, std::string& out) {
    // The size test keeps the five-byte compare inside name.
    if (name.size() >= 5 && Mem_EqualNoCase(name.data(), "$core", 5)) {
        out = name;
        return true;
    }
    const size_t separator = includingPath.find_last_of("\\/");
    if (separator == std::string::npos) {
        return false;
    }
    // "b.h" included from "shaders/a.fx" gives "shaders/b.h".
    out = includingPath.substr(0, separator) + "/" + name;
    return true;
}

bool ExtractSamplerStates(const std::string& text, std::vector<std::string>& blocks, std::string& reason) {
    static const std::string kPlain = "SamplerState";
    static const std::string kComparison = "SamplerComparisonState";
    size_t from = 0;
    for (;;) {
        const size_t plain = text.find(kPlain, from);
        const size_t comparison = text.find(kComparison, from);
        // npos is the largest size_t, so min yields the nearer keyword, and npos only when neither
        // is left.
        const size_t keyword = std::min(plain, comparison);
        if (keyword == std::string::npos) {
            return true;
        }
        const size_t keywordEnd = keyword + (keyword == plain ? kPlain.size() : kComparison.size());
        const size_t brace = blockBrace(text, keywordEnd);
        if (brace == std::string::npos) {
            from = keywordEnd;
            continue;
        }
        const size_t closing = text.find('}', brace);
        if (closing == std::string::npos) {
            reason = "missing curly brace";
            return false;
        }
        size_t semicolon = closing + 1;
        while (semicolon < text.size() && isBlank(text[semicolon])) {
            ++semicolon;
        }
        if (semicolon >= text.size() || text[semicolon] != ';') {
            reason = "missing semicolon";
            return false;
        }
        // Appended to whatever the caller's vector already holds; it is not cleared here.
        blocks.push_back(text.substr(keyword, semicolon + 1 - keyword));
        from = semicolon + 1;
    }
}

const char* ExtractLastErrorMessage(const char* messages) {
    const char* error = messages ? std::strstr(messages, "error X") : nullptr;
    if (!error) {
        WARNING("ExtractLastErrorMessage : can't find '%s' keyword.", "error X");
        return nullptr;
    }
    const char* start = error;
    // The result points into messages, so it lives only as long as that buffer. When the walk
    // stops at a newline, that newline is the first character returned.
    while (start > messages && start[0] != '$' && start[0] != '\n') {
        --start;
    }
    return start;
}

std::string ExtractErrorSourceLines(const std::string& text, const char* message) {
    const char* paren = message ? std::strchr(message, '(') : nullptr;
    if (!paren) {
        return {};
    }
    // For "a.fx(12,5)" the parse stops at the comma and gives 12; text that is not a number gives
    // 0 and is turned away below.
    const long line = std::strtol(paren + 1, nullptr, 10);
    if (line < 1) {
        return {};
    }
    size_t start = 0;
    // Lines count from 1, so line n starts after n - 1 newlines.
    for (long n = 1; n < line; ++n) {
        start = text.find('\n', start);
        if (start == std::string::npos || start + 1 >= text.size()) {
            return {};
        }
        ++start;
    }
    size_t end = start;
    int lines = 0;
    for (size_t at = start; at < text.size() && lines < kExcerptLines; ++at) {
        if (text[at] == '\n' && at + 1 < text.size()) {
            end = at + 1;
            ++lines;
        }
    }
    if (lines == 0) {
        return {};
    }
    return text.substr(start, std::min(end - start, kExcerptLimit));
}

}  // namespace corelib
