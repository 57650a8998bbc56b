#pragma once
/// The tokenizer of texture-reference names and shader object names: "@" and "{" are tokens of their own,
/// "}" ends the text early, and a word runs up to the next blank, "@", "{" or "}". A blank is every byte
/// whose value as a signed char is at most 32, so bytes 128..255 separate words too.
///
/// Pure functions over caller text; any thread.

#include <cstdint>

namespace corelib {

/// Kinds of tokens.
enum TextTokenKind : int32_t {
    kTokenAt = 64,      ///< "@"
    kTokenBrace = 123,  ///< "{"
    kTokenWord = 118,
};

/// One token: its kind, its first byte's offset in the text and its length.
struct TextToken {
    int32_t kind = 0;
    int32_t start = 0;
    int32_t length = 0;
};

/// Results of SplitTokens besides a count.
enum SplitTokensError : int {
    kSplitBadArguments = -1,
    kSplitClosingBrace = -2,
    kSplitTooMany = -3,
};

/// Splits text into at most maxTokens records: the count (0 for none), or a SplitTokensError. When tokens
/// were found and total is not null, total receives the sum of (length + 1) over them.
int SplitTokens(const char* text, int maxTokens, TextToken* records, int* total);

/// The next token from *position: 1 with the token and *position moved past it, 0 at the end of the text,
/// -1 at a "}".
int GetNextToken(const char* text, int* position, TextToken* out);

}  // namespace corelib
