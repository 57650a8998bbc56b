#pragma once
/// What file objects need of the virtual file system: the first bytes of a file, to find its class word,
/// and the removal of the memory file that a file object's name may stand for.

namespace corelib {

/// Reads up to count bytes of the file path (8-bit text, widened byte by byte) into text, which the caller
/// has zeroed and which holds count + 1 bytes. False when the file cannot be opened.
bool ReadFileHead(const char* path, char* text, int count);

/// Deletes the memory file of that name, when there is one.
void DeleteMemoryFile(const char* name);

}  // namespace corelib
