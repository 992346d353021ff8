#include "logs/ClogImport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "logs/ClogParser.h"
#include "base/Errors.h"
#include "logs/LogTable.h"
#include "base/Messages.h"
#include "logs/Session.h"

namespace vantrel {

namespace {

[[noreturn]] void fileError(const char *what, const std::string &path, int err)
{
    throw FileError(std::string(what) + " \"" + path + "\": " + std::strerror(err));
}

// Only a regular file is a CLOG file: a named pipe or a device never ends and may never answer.
void refuseUnlessRegular(const std::string &path, const struct stat &st)
{
    if (S_ISREG(st.st_mode))
        return;
    if (S_ISDIR(st.st_mode))
        fileError("Cannot open file", path, EISDIR);
    const char *kind = S_ISFIFO(st.st_mode)                          ? "a named pipe"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                       : S_ISSOCK(st.st_mode)                        ? "a socket"
                                                                     : "a special file";
    throw FileError("Cannot open file \"" + path + "\": Is " + kind + ", not a regular file");
}

// Characters at which the search for the end of a line stops: CR, LF and Ctrl-Z.
struct StopTable {
    bool stop[256] = {};
    constexpr StopTable()
    {
        stop[unsigned('\r')] = true;
        stop[unsigned('\n')] = true;
        stop[26] = true;
    }
};
constexpr StopTable kStops;

// Index of the first CR, LF or Ctrl-Z in p[0..n), or n.
size_t findStop(const unsigned char *p, size_t n)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), eof = _mm_set1_epi8(26);
    for (; i + 16 <= n; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)),
                                         _mm_cmpeq_epi8(block, eof));
        const int mask = _mm_movemask_epi8(hit);
        if (mask)
            return i + size_t(__builtin_ctz(unsigned(mask)));
    }
#endif
    while (i < n && !kStops.stop[p[i]])
        ++i;
    return i;
}

} // namespace

// ---- ClogLineReader ----

ClogLineReader::ClogLineReader(size_t blockSize, size_t maxLineLength)
    : maxLine_(maxLineLength), buf_(blockSize ? blockSize : 1)
{
}

ClogLineReader::~ClogLineReader() { close(); }

void ClogLineReader::open(const std::string &path)
{
    close();
    path_ = path;
    begin_ = scan_ = end_ = 0;
    lineNumber_ = 0;
    eof_ = false;
    // The kind of file is checked before the open, which would fail on a socket and could wait for a
    // writer of a named pipe, and again on what was opened (without waiting: O_NONBLOCK).
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        fileError("Cannot open file", path, errno);
    refuseUnlessRegular(path, st);
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0)
        fileError("Cannot open file", path, errno);
    try {
        if (::fstat(fd_, &st) != 0)
            fileError("Cannot open file", path, errno);
        refuseUnlessRegular(path, st);
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
#ifdef POSIX_FADV_SEQUENTIAL
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
        fill();
    } catch (...) {
        close();
        throw;
    }
}

void ClogLineReader::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void ClogLineReader::fill()
{
    if (eof_)
        return;
    if (begin_ > 0) {
        std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        scan_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buf_.size())   // one line fills the whole block; it may grow to the longest line
        buf_.resize(std::max(buf_.size(), std::min(buf_.size() * 2, maxLine_ + 2)));
    ssize_t n;
    do
        n = ::read(fd_, buf_.data() + end_, buf_.size() - end_);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        fileError("Cannot read file", path_, errno);
    if (n == 0)
        eof_ = true;
    end_ += size_t(n);
}

void ClogLineReader::checkLength(size_t length) const
{
    if (length <= maxLine_)
        return;
    const std::string limit = maxLine_ % (size_t(1) << 20) == 0 && maxLine_ > 0
                                  ? std::to_string(maxLine_ >> 20) + " MiB"
                                  : std::to_string(maxLine_) + " bytes";
    throw FileError("Line " + std::to_string(lineNumber_ + 1) + " of file \"" + path_ + "\" is longer than "
                    + limit + "; the import stops there.");
}

bool ClogLineReader::next(std::string_view &line)
{
    if (fd_ < 0)
        return false;
    for (;;) {
        const unsigned char *data = reinterpret_cast<const unsigned char *>(buf_.data());
        const size_t i = scan_ + findStop(data + scan_, end_ - scan_);
        if (i < end_) {
            const char c = char(data[i]);
            if (c == 26) {   // the end of the file; nothing after it is read
                end_ = scan_ = i;
                eof_ = true;
                continue;
            }
            checkLength(i - begin_);
            if (c == '\r' && i + 1 == end_ && !eof_) {   // is a line feed next?
                scan_ = i;
                fill();
                continue;
            }
            line = std::string_view(buf_.data() + begin_, i - begin_);
            size_t after = i + 1;
            if (c == '\r' && after < end_ && data[after] == '\n')
                ++after;
            begin_ = scan_ = after;
            ++lineNumber_;
            return true;
        }
        scan_ = end_;
        checkLength(end_ - begin_);
        if (eof_) {
            if (begin_ == end_)
                return false;
            line = std::string_view(buf_.data() + begin_, end_ - begin_);
            begin_ = end_;
            ++lineNumber_;
            return true;
        }
        fill();
    }
}

// ---- the import ----

namespace {

// The end steps of an import, run in this order on every way out of it. An error of an end step does
// not stop the steps after it; the first one is passed on unless the import is already ending on an
// error of its own.
class EndSteps {
public:
    EndSteps(ImportHost &host, LogTable &table, ClogLineReader &reader, std::exception_ptr &error)
        : host_(host), table_(table), reader_(reader), error_(error), exceptions_(std::uncaught_exceptions())
    {
    }
    EndSteps(const EndSteps &) = delete;
    EndSteps &operator=(const EndSteps &) = delete;

    bool suspended = false;

    ~EndSteps()
    {
        step([&] { reader_.close(); });
        step([&] {
            if (table_.isOpen())
                table_.flush();   // the records stored so far are kept, whatever ended the import
        });
        step([&] { host_.hideImportProgress(); });
        step([&] {
            if (suspended)
                table_.enableControls();
        });
        step([&] { table_.setDeletedHidden(true); });
        host_.session().setRefilterNeeded(true);
        step([&] { host_.UpdateDatabaseFilter(); });
        host_.session().setIdle(true);
        step([&] { host_.SizeGridColumns(); });
    }

private:
    template <class F> void step(F &&f)
    {
        try {
            f();
        } catch (...) {
            if (!error_ && std::uncaught_exceptions() == exceptions_)
                error_ = std::current_exception();
        }
    }

    ImportHost &host_;
    LogTable &table_;
    ClogLineReader &reader_;
    std::exception_ptr &error_;
    const int exceptions_;
};

ImportOutcome importLines(ImportHost &host, LogTable &table, ClogLineReader &reader, EndSteps &end,
                 const std::string &CLOGPath, const std::string &DBPath)
{
    Session &session = host.session();
    session.setCancelImport(false);
    session.setIdle(false);
    table.setDeletedHidden(false);
    table.setFilter("");

    // The file first: a CLOG file that cannot be read must not cost the table at DBPath.
    reader.open(CLOGPath);

    if (!table.isOpen()) {
        if (!LogTable::create(DBPath)) {
            showMessage("Create failed");
            return ImportOutcome::CreateFailed;
        }
        table.openPath(DBPath);
    }

    host.showImportProgress();
    table.disableControls();
    end.suspended = true;

    std::string_view line;
    while (reader.next(line)) {
        ImportCLOGLine(table, line);
        // The count of all records, whatever filter the table has: the progress (and the GUI's turn)
        // never waits on which records a filter shows.
        const int64_t n = table.recCount();
        if (n % 10 == 0) {
            host.setImportProgressLabel(std::to_string(n));
            host.processEvents();
        }
        if (session.CancelImport())
            return ImportOutcome::Cancelled;
    }
    return ImportOutcome::Completed;
}

} // namespace

ImportOutcome ImportCLOGFile(ImportHost &host, LogTable &table, const std::string &CLOGPath,
                             const std::string &DBPath)
{
    ClogLineReader reader;
    std::exception_ptr endError;
    ImportOutcome outcome;
    {
        EndSteps end(host, table, reader, endError);
        outcome = importLines(host, table, reader, end, CLOGPath, DBPath);
    }
    if (endError)
        std::rethrow_exception(endError);
    return outcome;
}

ImportOutcome ImportCLOGFile(LogTable &table, const std::string &CLOGPath, const std::string &DBPath)
{
    struct Quiet final : ImportHost {
        Session &session() override { return state; }
        Session state;
    } host;
    return ImportCLOGFile(host, table, CLOGPath, DBPath);
}

} // namespace vantrel
