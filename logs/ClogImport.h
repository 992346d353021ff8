#pragma once
// The import of a whole CLOG file into the log table, one record a line, with progress, Cancel and the
// end steps that put everything back on every way out.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

class LogTable;
class Session;

// What the import needs of the window it runs in: the session with its flags (Idle, false while the
// import runs; CancelImport, set by the progress window's Cancel and tested after every line;
// RefilterNeeded, set at the end), the import progress window, a chance for the GUI to process its
// pending events, and the steps that follow an import. The main window implements it; every hook but
// session() does nothing by default.
class ImportHost {
public:
    virtual ~ImportHost() = default;

    virtual Session &session() = 0;
    virtual void showImportProgress() {}
    virtual void hideImportProgress() {}
    // The record count shown by the progress window, in decimal.
    virtual void setImportProgressLabel(const std::string & /*count*/) {}
    // Lets the GUI process its pending events (the Cancel button among them). Asked at every tenth
    // record stored; the host lets the event loop run by time.
    virtual void processEvents() {}
    virtual void UpdateDatabaseFilter() {}
    virtual void SizeGridColumns() {}
};

// Reads a CLOG file line by line in large blocks, never holding the whole file. A line ends at CR LF,
// LF, CR or the end of the file, and its break is not part of it; a break at the very end starts no
// further line; a character 26 (Ctrl-Z) ends the file. Lines are 8-bit text. Only a regular file is
// read, and a line longer than maxLineLength ends the reading with an error naming it, so that neither
// a pipe nor a device can hang the reader or take all memory.
class ClogLineReader {
public:
    static constexpr size_t kDefaultBlockSize = size_t(1) << 20;
    static constexpr size_t kMaxLineLength = size_t(16) << 20;

    explicit ClogLineReader(size_t blockSize = kDefaultBlockSize, size_t maxLineLength = kMaxLineLength);
    ~ClogLineReader();
    ClogLineReader(const ClogLineReader &) = delete;
    ClogLineReader &operator=(const ClogLineReader &) = delete;

    // Opens the file and reads its first block. Throws FileError with the system's reason, or when the
    // path names anything but a regular file (without waiting for a writer of a named pipe).
    void open(const std::string &path);
    bool isOpen() const { return fd_ >= 0; }
    void close();

    // The next line, valid until the next call; false at the end of the file. Throws FileError when
    // the file cannot be read or the line is longer than maxLineLength.
    bool next(std::string_view &line);

private:
    void fill();
    void checkLength(size_t length) const;

    std::string path_;
    size_t maxLine_;
    size_t lineNumber_ = 0;  // lines returned so far
    std::vector<char> buf_;
    size_t begin_ = 0;   // start of the unread data
    size_t scan_ = 0;    // bytes before this were searched for a line break already
    size_t end_ = 0;     // end of the data in buf_
    bool eof_ = false;   // nothing more will be read (end of file or Ctrl-Z)
    int fd_ = -1;
};

// How an import that raised no error ended.
enum class ImportOutcome {
    Completed,     // every line of the file was read and stored
    Cancelled,     // the progress window's Cancel stopped it; the records stored before it stay
    CreateFailed,  // the new table could not be created ("Create failed" shown); no table is open
};

// Imports CLOGPath into the open table, or, when none is open, into a new table created at DBPath. The
// CLOG file is opened before any table is created, so a file that cannot be read replaces no table. A
// failed creation shows "Create failed" and returns normally with no table open. A read or conversion
// error ends the import and is passed on after the end steps; the records stored before it stay.
// Runs under the busy state its caller holds.
ImportOutcome ImportCLOGFile(ImportHost &host, LogTable &table, const std::string &CLOGPath,
                             const std::string &DBPath);
// The same without a window: a session of its own, no progress, no GUI turns.
ImportOutcome ImportCLOGFile(LogTable &table, const std::string &CLOGPath, const std::string &DBPath);

} // namespace vantrel
