#pragma once
/// Small text helpers: bounded joining with fatal overflow checks, path splitting, trimming,
/// case-insensitive comparison and wildcard matching.
///
/// The destination buffers are the caller's. "Within size" means through Str_AddSafe with that size, whose
/// checks end the program with an internal error (it never returns then): a null destination, a null
/// source, a source inside the destination's text, or a result that does not fit. Every other helper
/// has no failure and expects valid pointers. All are safe from any thread.

#include <cstddef>
#include <cstdint>

namespace corelib {

/// Size used by the joins that take no size.
constexpr int kStrJoinSize = 512;
/// Size used by Path_Sibling.
constexpr int kPathSiblingSize = 256;

/// Appends src to dst within size; returns dst.
char* Str_AddSafe(char* dst, const char* src, int size);
/// dst = a within size (dst emptied first when not null); returns dst.
char* Str_CopySafe(char* dst, const char* a, int size);
/// dst = a b within size; returns dst.
char* Str_Make2(char* dst, const char* a, const char* b, int size);
/// dst = a b c within 512; returns dst.
char* Str_Make3(char* dst, const char* a, const char* b, const char* c);
/// Appends a, then b, within size; returns dst.
char* Str_Add2(char* dst, const char* a, const char* b, int size);
/// Appends a, b and c within 512; returns dst.
char* Str_Add3(char* dst, const char* a, const char* b, const char* c);
/// dst = "{" a " " b " " within 512; the second and fourth arguments are not used. Returns dst.
char* Str_BraceJoin(char* dst, const void* unused1, const char* a, const void* unused2, const char* b);

/// dst = path cut after its last separator (empty when it has none), then a and b, all within 256.
char* Path_Sibling(char* dst, const char* path, const char* a, const char* b);
/// The character after the later of the last backslash and the last '/'; path itself without either;
/// null for null.
char* Path_FileName(char* path);
/// The later of the last backslash and the last '/', or null.
char* Path_LastSeparator(char* path);
/// Ends path after its last separator; a path without one becomes empty.
void Path_CutFileName(char* path);
/// Cuts at the last '.' of the part after the last separator.
void Path_CutExtension(char* path);

/// Removes trailing, then leading, characters with codes 1..32 in place.
void Str_Trim(char* s);
/// 0 when s is shorter than n; else 1 when its last n characters equal tail ignoring case.
int Str_EndsWithNoCase(const char* s, const char* tail, int n);
/// 1 when a and b are equal ignoring case, else 0.
int Str_SameNoCase(const char* a, const char* b);
/// A hash that is the same for any two texts Str_SameNoCase finds equal, whatever the locale: ASCII letters
/// count without their case, and 'i', 'I' and every byte above 127 count as one (a locale may fold those
/// into one another). For hashed indexes of names; equal hashes still need Str_SameNoCase.
uint32_t Str_NoCaseHash(const char* s);
/// 1 when text matches pattern ('*' any run, '?' one character), ignoring case.
int Str_WildMatchNoCase(const char* text, const char* pattern);
/// 1 when the n bytes are equal ignoring case.
int Mem_EqualNoCase(const void* a, const void* b, int n);
/// 1 when some byte pair differs in a bit other than 0x20, else 0 (also for n = 0).
int Mem_DiffAsciiNoCase(const unsigned char* a, const unsigned char* b, int n);
/// 1 when the first n bytes differ, else 0.
int Mem_Diff(const unsigned char* a, const unsigned char* b, int n);

/// Sorts n records of 16 bytes ascending by their first 4 bytes read as a float (a NaN difference counts
/// as equal). Equal keys do not keep their order; the other 12 bytes travel with the key.
void QSortFloatKey(void* records, size_t n);
/// As QSortFloatKey, by the first 4 bytes read as an unsigned integer, compared through the signed 32-bit
/// value of their wrapped difference (keys must differ by less than 2^31).
void QSortIntKey(void* records, size_t n);

}  // namespace corelib
