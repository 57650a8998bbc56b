// The tokenizer of texture-reference names.
#include "render/TextTokens.h"

namespace corelib {

namespace {

enum class Step { Token, End, Brace };

bool isBlank(char c) {
    // The cast gives the same answer whether plain char is signed or not: byte 200 becomes -56 and
    // counts as blank. The terminator counts as blank too.
    return static_cast<signed char>(c) <= ' ';
}

bool endsWord(char c) {
    return isBlank(c) || c == '@' || c == '{' || c == '}';
}

/// Skips blanks from at and reads one token.
Step readToken(const char* text, int* at, TextToken* out) {
    // The terminator has to be tested separately, since isBlank accepts it and the loop would run
    // past the end.
    while (text[*at] != '\0' && isBlank(text[*at])) {
        ++*at;
    }
    const char c = text[*at];
    if (c == '\0') {
        return Step::End;
    }
    if (c == '}') {
        // The position stays on the brace, so a repeated GetNextToken answers -1 again.
        return Step::Brace;
    }
    out->start = *at;
    if (c == '@' || c == '{') {
        out->kind = c == '@' ? kTokenAt : kTokenBrace;
        out->length = 1;
        ++*at;
        return Step::Token;
    }
    out->kind = kTokenWord;
    int end = *at;
    while (text[end] != '\0' && !endsWord(text[end])) {
        ++end;
    }
    // For "ab@c" this gives a word at 0 of length 2; "@" at 2 and a word at 3 follow.
    out->length = end - *at;
    *at = end;
    return Step::Token;
}

}  // namespace

int SplitTokens(const char* text, int maxTokens, TextToken* records, int* total) {
    if (!text || text[0] == '\0' || maxTokens < 1 || !records) {
        return kSplitBadArguments;
    }
    int count = 0;
    int sum = 0;
    int at = 0;
    for (;;) {
        TextToken token;
        const Step step = readToken(text, &at, &token);
        if (step == Step::Brace) {
            return kSplitClosingBrace;
        }
        if (step == Step::End) {
            break;
        }
        // Tested only after another token was read, so exactly maxTokens tokens still succeed,
        // with or without trailing blanks.
        if (count == maxTokens) {
            return kSplitTooMany;
        }
        records[count++] = token;
        // "ab@c" adds 3 + 2 + 2, a total of 7.
        sum += token.length + 1;
    }
    if (count > 0 && total) {
        *total = sum;
    }
    return count;
}

int GetNextToken(const char* text, int* position, TextToken* out) {
    const Step step = readToken(text, position, out);
    if (step == Step::End) {
        return 0;
    }
    return step == Step::Brace ? -1 : 1;
}

}  // namespace corelib
