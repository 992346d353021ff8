#pragma once
// Paths as bytes, split at "/" only (a backslash is part of a name on this platform).
#include <string>
#include <string_view>

namespace vantrel {

// dir with a trailing "/" (unchanged when it has one, or is empty).
std::string withSeparator(std::string_view dir);

// The part after the last "/" (the whole path when there is none).
std::string fileNameOf(std::string_view path);

// The part up to and including the last "/" (empty when there is none).
std::string folderOf(std::string_view path);

} // namespace vantrel
