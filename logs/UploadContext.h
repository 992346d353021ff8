#pragma once
// What the transfer status window and the manual upload window need of the main window. The main
// window implements this interface over its own members: FTP1, TForm1.UploadDefaults,
// TForm1.LastReportFile, the entries of FilesUsedLB and the session (TForm1.CancelTransfer, the busy
// state of a transfer). User messages go the one road of base/Messages.h.
#include <string>
#include <vector>

namespace vantrel {

class Session;
class TFTP;

// The start values of the manual upload window, read from the settings at start-up. The password comes
// from the credential store (or, once, from an older settings file) and is never written to a file by
// the upload code.
struct UploadDefaults {
    std::string server;
    std::string directory;
    std::string fileName = "report.htm";
    std::string userName;
    std::string password;
    friend bool operator==(const UploadDefaults &, const UploadDefaults &) = default;
};

class UploadContext {
public:
    virtual ~UploadContext() = default;
    // FTP1, the one FTP component of the program.
    virtual TFTP &ftp() = 0;
    // TForm1.UploadDefaults.
    virtual const UploadDefaults &uploadDefaults() const = 0;
    // TForm1.LastReportFile: full path of the last report page; empty when there is none.
    virtual std::string lastReportFile() const = 0;
    // The entries of FilesUsedLB in list order (full paths; the same path may stand more than once).
    virtual std::vector<std::string> filesUsed() const = 0;
    // The session: its CancelTransfer is set by the status window's Cancel and polled before each file
    // of an upload; a transfer holds its busy state.
    virtual Session &session() = 0;
};

} // namespace vantrel
