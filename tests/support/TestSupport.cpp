/*
 * Guards that change something process-wide or on disk in the constructor and put it back in the
 * destructor, plus whole-file byte helpers that throw on failure. Guards of the same kind must end
 * in reverse order of creation, since each restores the state it found.
 */
#include "support/TestSupport.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vantrel::test {

TempDir::TempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "vantrel-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so tmpl holds the real folder name only after this
    // call.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir()
{
    // With an error code, a failed removal doesn't throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

RecordedMessages::RecordedMessages() : previous_(setMessageSink(this)) {}
RecordedMessages::~RecordedMessages() { setMessageSink(previous_); }

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // Ignored before the limit drops: the signal's default action would end the process.
    handler_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_;
    // Only the soft limit drops; the hard one stays, so the destructor may raise it again without
    // privileges.
    small.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0)
        throw std::runtime_error("setrlimit failed");
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, handler_);
}

std::string fixturePath(const std::string &relative)
{
    const char *root = std::getenv("VANTREL_TEST_DATA");
    return std::string(root ? root : VANTREL_TEST_DATA_DIR) + "/" + relative;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    // An empty file sets failbit on s here, but the result is still an empty string.
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace vantrel::test
