#pragma once
// The one writer of whole files (definition files, settings, pages, images, copies): the new content
// goes to a temporary file beside the target, which then takes the target's place, so a failure at
// any point leaves the earlier file as it was and no half-written file behind.
//
// A target that is read-only is refused with its error; a symbolic link is written through (the file
// it names is replaced, the link stays); the new file keeps the permissions of the one it replaces
// (a new file gets the usual mode of a new file); the temporary name is never longer than the
// directory allows a name to be. Every failure is a FileError worded
//     Cannot write file "<path>". <reason>
#include <QIODevice>

#include <functional>
#include <string>
#include <string_view>

namespace vantrel {

// Writes the file at path (bytes, as the file system takes them) with what write() puts into the
// device it is given. An exception from write() ends the save: a FileError is reported with the
// wording above, anything else passes through; either way the target is untouched.
void saveAtomically(const std::string &path, const std::function<void(QIODevice &)> &write);

// Writes all of data to the device; throws FileError with the device's error when it takes less.
void writeAll(QIODevice &device, std::string_view data);

// The temporary name saveAtomically uses for a file name (with the mkstemp "XXXXXX" still in it):
// never longer than nameMax bytes.
std::string temporaryNameFor(std::string_view fileName, size_t nameMax);

} // namespace vantrel
