/*
 * Turns number text into floats and ints independently of the process locale. FastAtof gathers
 * digits into 32-bit integers, scales them with tables of powers of ten and rounds to float at the
 * end; when a part is too long for that, it starts over from the token's beginning through
 * libraryConversion(). ParseFloatToken decodes bit patterns itself and leaves other tokens to
 * FastAtof, while FastAtoi uses neither the tables nor the library.
 */
#include "file/FastAtof.h"

#include <locale.h>
#include <array>
#include <clocale>
#include <cstdlib>
#include <cstring>

namespace corelib {

namespace {

// Nine digits reach at most 999999999, which fits a uint32_t and is exact in a double; ten digits
// could overflow.
constexpr int kMaxExactDigits = 9;
constexpr int kMaxTableExponent = 38;

constexpr std::array<double, kMaxExactDigits + 1> kNegativePowers = [] {
    std::array<double, kMaxExactDigits + 1> table{};
    double p = 1.0;
    for (int i = 0; i <= kMaxExactDigits; ++i) {
        table[i] = 1.0 / p;
        p *= 10.0;
    }
    return table;
}();

/// 10^e for e in -38..38: the higher powers by repeated multiplication, the lower ones as their reciprocals.
constexpr std::array<double, 2 * kMaxTableExponent + 1> kPowers = [] {
    std::array<double, 2 * kMaxTableExponent + 1> table{};
    double p = 1.0;
    for (int e = 0; e <= kMaxTableExponent; ++e) {
        table[kMaxTableExponent + e] = p;
        table[kMaxTableExponent - e] = 1.0 / p;
        p *= 10.0;
    }
    return table;
}();

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

/// The C library's conversion, always in the "C" locale.
float libraryConversion(const char* token) {
    // Made once, on the first call, and kept for the rest of the process.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return static_cast<float>(strtod_l(token, nullptr, cLocale));
}

}  // namespace

float FastAtof(const char* token) {
    const char* p = token;
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    if (!isDigit(*p) && *p != '.') {
        return 0.0f;
    }
    // Leading zeros do not count towards the nine digits.
    while (*p == '0') {
        ++p;
    }
    // "-0" leaves here as +0.0, whereas "-0.0" goes on at its point and keeps the sign.
    if (!isDigit(*p) && *p != '.') {
        return 0.0f;
    }

    uint32_t integer = 0;
    int integerDigits = 0;
    for (; isDigit(*p); ++p) {
        if (++integerDigits > kMaxExactDigits) {
            return libraryConversion(token);
        }
        integer = integer * 10 + static_cast<uint32_t>(*p - '0');
    }
    double value = integer;

    if (*p == '.') {
        ++p;
        if (!isDigit(*p)) {
            return static_cast<float>(negative ? -value : value);
        }
        const char* first = p;
        while (isDigit(*p)) {
            ++p;
        }
        const char* end = p;
        // Trailing zeros are dropped so that "0.5000000000" counts one digit and stays on the
        // table path. p is already past them, ready for an exponent.
        while (end > first && end[-1] == '0') {
            --end;
        }
        int digits = static_cast<int>(end - first);
        if (digits > kMaxExactDigits) {
            return libraryConversion(token);
        }
        uint32_t fraction = 0;
        for (const char* d = first; d < end; ++d) {
            fraction = fraction * 10 + static_cast<uint32_t>(*d - '0');
        }
        // For "12.375" the fraction is 375 with 3 digits, giving 12 + 375 * 0.001.
        value += fraction * kNegativePowers[digits];
    }

    if (*p == 'E' || *p == 'e') {
        ++p;
        bool negativeExponent = false;
        if (*p == '-' || *p == '+') {
            negativeExponent = *p == '-';
            ++p;
        }
        // An exponent letter without digits is ignored: "5e+" reads as 5.
        if (isDigit(*p)) {
            int exponent = 0;
            for (; isDigit(*p); ++p) {
                exponent = exponent * 10 + (*p - '0');
                // Tested after each digit, so a long exponent leaves before the int can overflow.
                if (exponent > kMaxTableExponent) {
                    return libraryConversion(token);
                }
            }
            // The table's middle entry is 10^0: e3 reads entry 41, e-3 entry 35.
            value *= kPowers[kMaxTableExponent + (negativeExponent ? -exponent : exponent)];
        }
    }
    return static_cast<float>(negative ? -value : value);
}

// Works in unsigned arithmetic, where wrapping is defined: "4294967297" reads as 1. A token
// without digits gives 0.
int FastAtoi(const char* token) {
    const char* p = token;
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    uint32_t value = 0;
    for (; isDigit(*p); ++p) {
        value = value * 10u + static_cast<uint32_t>(*p - '0');
    }
    return static_cast<int>(negative ? 0u - value : value);
}

float ParseFloatToken(const char* token) {
    if (*token != 'H') {
        return FastAtof(token);
    }
    // A lone "H" leaves 0 bits and so reads as 0.0; past eight digits the earliest ones are
    // shifted out.
    uint32_t bits = 0;
    for (const char* p = token + 1;; ++p) {
        if (isDigit(*p)) {
            bits = (bits << 4) | static_cast<uint32_t>(*p - '0');
        } else if (*p >= 'a' && *p <= 'f') {
            bits = (bits << 4) | static_cast<uint32_t>(*p - 'a' + 10);
        } else {
            break;
        }
    }
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace corelib
