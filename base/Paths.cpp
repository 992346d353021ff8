/*
 * Splits a path at its last slash, so that folderOf and fileNameOf joined give the whole path
 * back.
 */
#include "base/Paths.h"

namespace vantrel {

std::string withSeparator(std::string_view dir)
{
    std::string out(dir);
    // An empty dir stays empty, as a slash would make it the root.
    if (!out.empty() && out.back() != '/')
        out += '/';
    return out;
}

std::string fileNameOf(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string folderOf(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

} // namespace vantrel
