/*
 * Reads the sampler state blocks of a shader source into SamplerBlock values and blanks their
 * bodies in the text. takeSamplerBlocks scans for a keyword, asks blockAt where the block opens,
 * closes and ends, and hands that span to readSamplerBlock, which splits it with Tokens and passes
 * each field to readField. The value readers below report failure by a false or empty result, and
 * readField turns that into a message. Blanking overwrites characters without removing them, so
 * positions and line numbers hold for the rest of the scan. Each block must be read before it is
 * blanked, because the reader works on a view of the same text.
 */
#include "platform/shader/SamplerBlocks.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <optional>

namespace dornel::platform::shader {
namespace {

// keywordEnd walks the whole list, but readSamplerBlock compares with entries 0 and 1 by index, so
// a further keyword must be added there too. takeSamplerBlocks also relies on each entry starting
// with 'S'.
constexpr std::string_view kKeywords[] = {"SamplerState", "SamplerComparisonState"};
constexpr size_t kBorderComponents = 4;

bool isIdentifierStart(char c) {
    // The cast matters here and in the similar calls below: the cctype functions are undefined for
    // negative values, which a plain char outside ASCII can have.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool isIdentifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return result;
}

/// Tokens of a block: identifiers, numbers and single punctuation characters.
class Tokens {
public:
    // Only a view is kept and the tokens are views into it, so the text must outlive them both and
    // stay unchanged while they are used.
    explicit Tokens(std::string_view text) : m_text(text) {}

    // An empty token means the end of the text and nothing else, since every other path advances
    // by at least one character. Calls after the end keep returning empty, so loops over tokens
    // must test for it.
    std::string_view next() {
        skipSpace();
        if (m_at >= m_text.size()) {
            return {};
        }
        const size_t start = m_at;
        const char c = m_text[m_at];
        if (isIdentifierStart(c)) {
            while (m_at < m_text.size() && isIdentifierChar(m_text[m_at])) {
                ++m_at;
            }
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+') {
            // The first character is taken unconditionally, so a leading sign belongs to the
            // number. Later signs belong only right after an 'e': "-1.5e-3f" is one token, while
            // "1-2" gives "1" and "-2". Malformed runs such as "1.2.3" also come out whole and are
            // refused by number().
            ++m_at;
            while (m_at < m_text.size() &&
                   (std::isalnum(static_cast<unsigned char>(m_text[m_at])) || m_text[m_at] == '.' ||
                    ((m_text[m_at] == '-' || m_text[m_at] == '+') &&
                     (m_text[m_at - 1] == 'e' || m_text[m_at - 1] == 'E')))) {
                ++m_at;
            }
        } else {
            ++m_at;
        }
        return m_text.substr(start, m_at - start);
    }

    std::string_view peek() {
        const size_t saved = m_at;
        const std::string_view token = next();
        m_at = saved;
        return token;
    }

private:
    void skipSpace() {
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at]))) {
            ++m_at;
        }
    }

    std::string_view m_text;
    size_t m_at = 0;
};

// Accepts a token only if all of it is a number once trailing f and h suffixes are gone: "0.5f"
// gives 0.5, while "0.5x" and a lone "f" give nothing.
std::optional<float> number(std::string_view token) {
    std::string text(token);
    while (!text.empty() && (text.back() == 'f' || text.back() == 'F' || text.back() == 'h' || text.back() == 'H')) {
        text.pop_back();
    }
    if (text.empty()) {
        return std::nullopt;
    }
    float value = 0.0f;
    const char* first = text.data();
    // std::from_chars takes a leading minus but not a plus, so the plus is stepped over here.
    if (*first == '+') {
        ++first;
    }
    const auto [end, problem] = std::from_chars(first, text.data() + text.size(), value);
    // A value out of float's range sets problem, and leftover characters leave end short of the
    // token's end; both are refused.
    if (problem != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

/// MIN_MAG_MIP_LINEAR, MIN_POINT_MAG_LINEAR_MIP_POINT, ANISOTROPIC, each optionally after COMPARISON_.
bool readFilter(const std::string& value, SamplerDescription& out) {
    std::string rest = value;
    constexpr std::string_view kComparison = "COMPARISON_";
    // rfind with position 0 can match only at the start, so this is a prefix test. The flag
    // follows the filter's name; the block's keyword is not consulted.
    out.comparison = rest.rfind(kComparison, 0) == 0;
    if (out.comparison) {
        rest = rest.substr(kComparison.size());
    }
    if (rest == "ANISOTROPIC") {
        out.anisotropic = true;
        out.minFilter = out.magFilter = out.mipFilter = FilterMode::Linear;
        return true;
    }
    // Undoes an earlier ANISOTROPIC, so that the last Filter of a block decides.
    out.anisotropic = false;
    // Stages wait here until a filter word arrives and sets them all. MIN_MAG_MIP_LINEAR collects
    // three and sets them at once; MIN_POINT_MAG_LINEAR_MIP_POINT collects and sets one at a time.
    FilterMode* pending[3] = {};
    size_t pendingCount = 0;
    int assigned = 0;
    bool seen[3] = {};
    size_t start = 0;
    // The bound includes rest.size() so that an empty text or a trailing underscore yields an
    // empty word, which is refused below. After the last word start becomes rest.size() + 1 and
    // the loop ends.
    while (start <= rest.size()) {
        const size_t end = std::min(rest.find('_', start), rest.size());
        const std::string word = rest.substr(start, end - start);
        start = end + 1;
        FilterMode* stage = word == "MIN"   ? &out.minFilter
                            : word == "MAG" ? &out.magFilter
                            : word == "MIP" ? &out.mipFilter
                                            : nullptr;
        if (stage) {
            const int which = word == "MIN" ? 0 : word == "MAG" ? 1 : 2;
            // Refusing a stage named twice also keeps pending within its three entries.
            if (seen[which] || pendingCount == 3) {
                return false;
            }
            seen[which] = true;
            pending[pendingCount++] = stage;
        } else if (word == "POINT" || word == "LINEAR") {
            if (pendingCount == 0) {
                return false;
            }
            for (size_t i = 0; i < pendingCount; ++i) {
                *pending[i] = word == "POINT" ? FilterMode::Point : FilterMode::Linear;
            }
            assigned += static_cast<int>(pendingCount);
            pendingCount = 0;
        } else {
            return false;
        }
    }
    // MIN_MAG_LINEAR assigns only two stages, and a final MIP without a filter stays pending; both
    // fail. By then out may be partly changed, which takeSamplerBlocks handles by dropping the
    // block.
    return assigned == 3 && pendingCount == 0;
}

std::optional<AddressMode> address(const std::string& value) {
    if (value == "WRAP")
        return AddressMode::Wrap;
    if (value == "MIRROR")
        return AddressMode::Mirror;
    if (value == "CLAMP")
        return AddressMode::Clamp;
    if (value == "BORDER")
        return AddressMode::Border;
    if (value == "MIRROR_ONCE")
        return AddressMode::MirrorOnce;
    return std::nullopt;
}

std::optional<CompareFunction> compare(const std::string& value) {
    if (value == "NEVER")
        return CompareFunction::Never;
    if (value == "LESS")
        return CompareFunction::Less;
    if (value == "EQUAL")
        return CompareFunction::Equal;
    if (value == "LESS_EQUAL")
        return CompareFunction::LessEqual;
    if (value == "GREATER")
        return CompareFunction::Greater;
    if (value == "NOT_EQUAL")
        return CompareFunction::NotEqual;
    if (value == "GREATER_EQUAL")
        return CompareFunction::GreaterEqual;
    if (value == "ALWAYS")
        return CompareFunction::Always;
    return std::nullopt;
}

/// float4(r, g, b, a) or { r, g, b, a }, up to the semicolon.
bool readColour(Tokens& tokens, std::string_view first, float (&out)[4]) {
    // The first token has already been taken by readField, so reading goes on from the one after
    // it.
    std::string_view token = first;
    std::string_view close = "}";
    if (upper(token) == "FLOAT4") {
        if (tokens.next() != "(") {
            return false;
        }
        close = ")";
    } else if (token != "{") {
        return false;
    }
    for (size_t i = 0; i < kBorderComponents; ++i) {
        const std::optional<float> value = number(tokens.next());
        if (!value) {
            return false;
        }
        out[i] = *value;
        // A comma must follow components 0 to 2 and the closing mark component 3, so fewer or more
        // than four values fail.
        if (tokens.next() != (i + 1 < kBorderComponents ? std::string_view(",") : close)) {
            return false;
        }
    }
    return true;
}

// Expects the field name in upper case and the '=' already consumed, and takes everything through
// the semicolon. Names are matched on the upper-cased value, numbers on the token as written.
bool readField(Tokens& tokens, const std::string& field, SamplerDescription& out, std::string& error) {
    const std::string_view token = tokens.next();
    const std::string value = upper(token);
    bool ok = false;
    if (field == "FILTER") {
        ok = readFilter(value, out);
    } else if (field == "ADDRESSU" || field == "ADDRESSV" || field == "ADDRESSW") {
        const std::optional<AddressMode> mode = address(value);
        AddressMode& target = field == "ADDRESSU" ? out.addressU : field == "ADDRESSV" ? out.addressV : out.addressW;
        ok = mode.has_value();
        // An unknown mode leaves the target as it was; ok carries the failure.
        target = mode.value_or(target);
    } else if (field == "COMPARISONFUNC") {
        const std::optional<CompareFunction> function = compare(value);
        ok = function.has_value();
        out.compare = function.value_or(out.compare);
    } else if (field == "BORDERCOLOR") {
        ok = readColour(tokens, token, out.borderColor);
    } else if (field == "MIPLODBIAS" || field == "MINLOD" || field == "MAXLOD" || field == "MAXANISOTROPY") {
        const std::optional<float> parsed = number(token);
        ok = parsed.has_value();
        const float v = parsed.value_or(0.0f);
        if (field == "MIPLODBIAS")
            out.mipLodBias = v;
        if (field == "MINLOD")
            out.minLod = v;
        if (field == "MAXLOD")
            out.maxLod = v;
        if (field == "MAXANISOTROPY") {
            // The range is tested before the cast, because converting a float that does not fit
            // uint32_t is undefined. The round trip refuses fractions: 4.0 passes, 4.5 becomes 4
            // and fails.
            ok = ok && v >= 0.0f && v <= 16.0f && v == static_cast<float>(static_cast<uint32_t>(v));
            out.maxAnisotropy = ok ? static_cast<uint32_t>(v) : out.maxAnisotropy;
        }
    } else {
        error = "unknown sampler field '" + field + "'";
        return false;
    }
    if (!ok) {
        // Only the first token is quoted, so a bad colour written as float4(...) is reported as
        // 'float4'.
        error = "bad value '" + std::string(token) + "' for sampler field '" + field + "'";
        return false;
    }
    if (tokens.next() != ";") {
        error = "missing ';' after sampler field '" + field + "'";
        return false;
    }
    return true;
}

/// The end of a whole-word keyword at `at`, or npos.
size_t keywordEnd(std::string_view text, size_t at) {
    for (std::string_view keyword : kKeywords) {
        // The characters on both sides are checked, so neither "MySamplerState" nor
        // "SamplerStateX" matches. The position must not exceed the text's size, or compare
        // throws.
        if (text.compare(at, keyword.size(), keyword) == 0 && (at == 0 || !isIdentifierChar(text[at - 1])) &&
            (at + keyword.size() >= text.size() || !isIdentifierChar(text[at + keyword.size()]))) {
            return at + keyword.size();
        }
    }
    return std::string_view::npos;
}

// Two values are marks: close is npos when no '}' follows, and end is 0 when the ';' is missing.
// Zero cannot be a real end, since the keyword comes before it.
struct BlockSpan {
    size_t begin = 0;  ///< the keyword
    size_t open = 0;   ///< '{'
    size_t close = 0;  ///< '}'
    size_t end = 0;    ///< after ';'
};

/// A block declared at `begin`: keyword, name, optional register, then braces and a semicolon.
std::optional<BlockSpan> blockAt(std::string_view text, size_t begin) {
    size_t at = keywordEnd(text, begin);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    auto skipSpace = [&] {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
            ++at;
        }
    };
    skipSpace();
    // A keyword not followed by a name is no declaration, and the text is left alone.
    if (at >= text.size() || !isIdentifierStart(text[at])) {
        return std::nullopt;
    }
    while (at < text.size() && isIdentifierChar(text[at])) {
        ++at;
    }
    skipSpace();
    if (at < text.size() && text[at] == ':') {
        const size_t close = text.find(')', at);
        const size_t brace = text.find('{', at);
        const size_t stop = text.find(';', at);
        // The ')' of the register must come before any '{' or ';'. npos is the largest size_t, so
        // an absent '{' or ';' never counts as coming first.
        if (close == std::string_view::npos || close > brace || close > stop) {
            return std::nullopt;
        }
        at = close + 1;
        skipSpace();
    }
    // A plain declaration such as "SamplerState s : register(s1);" ends up here and stays
    // untouched.
    if (at >= text.size() || text[at] != '{') {
        return std::nullopt;
    }
    BlockSpan span{begin, at, text.find('}', at), 0};
    if (span.close == std::string_view::npos) {
        return span;
    }
    at = span.close + 1;
    skipSpace();
    span.end = at < text.size() && text[at] == ';' ? at + 1 : 0;
    return span;
}

int lineOf(std::string_view text, size_t at) {
    int line = 1;
    for (size_t i = 0; i < at && i < text.size(); ++i) {
        line += text[i] == '\n' ? 1 : 0;
    }
    return line;
}

// Both ends are included. Line breaks survive, so lineOf still counts correctly for later blocks.
void blank(std::string& text, size_t first, size_t last) {
    for (size_t i = first; i <= last && i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') {
            text[i] = ' ';
        }
    }
}

}  // namespace

bool readSamplerBlock(std::string_view text, SamplerBlock& out, std::string& error) {
    Tokens tokens(text);
    const std::string_view keyword = tokens.next();
    if (keyword != kKeywords[0] && keyword != kKeywords[1]) {
        error = "not a sampler state block";
        return false;
    }
    // Resetting first gives fields that the block leaves out their defaults, whatever out held
    // before.
    out = SamplerBlock{};
    out.name = std::string(tokens.next());
    if (out.name.empty() || !isIdentifierStart(out.name[0])) {
        error = "sampler state without a name";
        return false;
    }
    if (tokens.peek() == ":") {
        // Skips the register without checking it. The test for an empty token ends the loop when
        // no '{' follows.
        while (!tokens.peek().empty() && tokens.peek() != "{") {
            tokens.next();
        }
    }
    if (tokens.next() != "{") {
        error = "missing curly brace";
        return false;
    }
    for (std::string_view token = tokens.next(); token != "}"; token = tokens.next()) {
        if (token.empty()) {
            error = "missing curly brace";
            return false;
        }
        const std::string field = upper(token);
        if (tokens.next() != "=") {
            error = "missing '=' after sampler field '" + std::string(token) + "'";
            return false;
        }
        if (!readField(tokens, field, out.description, error)) {
            return false;
        }
    }
    if (tokens.next() != ";") {
        error = "missing semicolon";
        return false;
    }
    // The text must hold exactly one block; only white space may follow its semicolon.
    if (!tokens.next().empty()) {
        error = "text after the sampler state block";
        return false;
    }
    return true;
}

std::vector<SamplerBlock> takeSamplerBlocks(std::string& text, std::vector<std::string>& errors) {
    std::vector<SamplerBlock> blocks;
    for (size_t at = 0; at < text.size(); ++at) {
        // The test of the first letter spares most positions the keyword comparison.
        if (text[at] != 'S' || keywordEnd(text, at) == std::string_view::npos) {
            continue;
        }
        const std::optional<BlockSpan> span = blockAt(text, at);
        if (!span) {
            continue;
        }
        const std::string where = std::to_string(lineOf(text, at)) + ": ";
        if (span->close == std::string_view::npos) {
            errors.push_back(where + "missing curly brace");
            // Without a closing brace the block's extent is unknown, so everything from the '{' on
            // is blanked and the scan stops.
            blank(text, span->open, text.size() - 1);
            break;
        }
        if (span->end == 0) {
            errors.push_back(where + "missing semicolon");
            blank(text, span->open, span->close);
            at = span->close;
            continue;
        }
        SamplerBlock block;
        std::string error;
        if (readSamplerBlock(std::string_view(text).substr(span->begin, span->end - span->begin), block, error)) {
            blocks.push_back(std::move(block));
        } else {
            errors.push_back(where + error);
        }
        // The semicolon stays: "SamplerState s { MinLOD = 0; };" becomes "SamplerState s", spaces
        // and ";", a plain declaration.
        blank(text, span->open, span->close);
        // Stands on the semicolon, so the loop's increment goes on right after the block.
        at = span->end - 1;
    }
    return blocks;
}

}  // namespace dornel::platform::shader
