#pragma once
/// Fast decimal number parsing for section-file values.
///
/// `FastAtof` reads an optional sign, digits, an optional '.' with digits and an optional exponent. Short
/// numbers (at most 9 significant digits before and after the point, exponents up to 38) are computed in
/// double precision from tables and rounded to float once; anything longer is handed to the C library's
/// conversion in the "C" locale, so every number reads the same whatever the process locale is.
/// Deliberate quirks that stored files rely on: "5.e3" reads as 5 (no exponent after a bare point), "-0"
/// reads as +0.0, and a token that does not start with a digit, sign or point reads as 0.0.
///
/// `FastAtoi` reads an optional sign and decimal digits up to the first other character; it wraps on
/// overflow. `ParseFloatToken` adds the 'H' form of the value readers: 'H' followed by the float's 32-bit
/// pattern in lower-case hexadecimal. All three are pure and safe from any thread.

#include <cstdint>

namespace corelib {

float FastAtof(const char* token);
int FastAtoi(const char* token);

/// 'H' + lower-case hexadecimal bits ("H3f800000" is 1.0; upper-case letters end the digits), else FastAtof.
float ParseFloatToken(const char* token);

}  // namespace corelib
