/*
 * Checks how a path is split at its last slash into folder and file name, and how a closing slash
 * is added when there is none. The work is on plain bytes, so a backslash or a high byte is part
 * of a name.
 */
#include "base/Paths.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

struct PathCase {
    const char *name;
    std::string path;
    std::string withSlash;
    std::string fileName;
    std::string folder;
};

class PathParts : public testing::TestWithParam<PathCase> {};

TEST_P(PathParts, SplitAtTheLastSlash)
{
    const PathCase &c = GetParam();
    EXPECT_EQ(withSeparator(c.path), c.withSlash);
    EXPECT_EQ(fileNameOf(c.path), c.fileName);
    EXPECT_EQ(folderOf(c.path), c.folder);
}

// The folder keeps its slash, so folder and file name joined give the path again. An empty path
// stays empty, as adding a slash would turn it into the root.
const PathCase kPaths[] = {
    {"Full", "/home/u/Daily.htm", "/home/u/Daily.htm/", "Daily.htm", "/home/u/"},
    {"FolderWithSlash", "/home/u/", "/home/u/", "", "/home/u/"},
    {"BareName", "Daily.htm", "Daily.htm/", "Daily.htm", ""},
    {"Empty", "", "", "", ""},
    {"Root", "/", "/", "", "/"},
    {"BackslashIsPartOfTheName", "/r/a\\b.jpg", "/r/a\\b.jpg/", "a\\b.jpg", "/r/"},
    {"HighBytes", "/r/Caf\xC3\xA9/H.jpg", "/r/Caf\xC3\xA9/H.jpg/", "H.jpg", "/r/Caf\xC3\xA9/"},
};

INSTANTIATE_TEST_SUITE_P(Paths, PathParts, testing::ValuesIn(kPaths),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace vantrel
