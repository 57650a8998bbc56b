#pragma once
/// Looks a path up on disk ignoring the case of its letters.
///
/// Names are UTF-8; 'a'..'z' and the Latin-1 letters (U+00E0..U+00FE, U+00FF) match their capitals. Each
/// step of the path is matched against its folder's listing: the exact name first, then the first name
/// (in byte order) that matches ignoring case. Listings are cached per folder and checked against the
/// folder's modification time, so a miss costs one stat of each folder on the way and no directory read;
/// a listing read too soon after its folder changed is read again next time. "." and ".." steps are kept
/// as they are. Safe from any thread.

#include <string>
#include <string_view>

namespace dornel::platform::files {

/// The existing spelling of path, or an empty text when some step has no match. With allowMissingLeaf a
/// missing last step is kept as given (the folders before it must exist), for a file about to be created.
std::string FindNoCase(const std::string& path, bool allowMissingLeaf);

/// Drops the cached listing of the folder that holds path; call after creating or removing a file there.
void ForgetFolderOf(const std::string& path);

/// The name with its letters folded for comparison ignoring case.
std::string FoldName(std::string_view name);

}  // namespace dornel::platform::files
