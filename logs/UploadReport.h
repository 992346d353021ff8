#pragma once
// The upload of a report page and the files that go with it (the chart images and linked graph pages
// of FilesUsedLB). The manual upload window and the automatic upload after an update both send this
// way.
#include <string>
#include <vector>

#include "logs/FtpTransferStatus.h"
#include "logs/UploadContext.h"

namespace vantrel {

struct ReportUpload {
    std::string server;      // "host" or "host:port"
    std::string userName;    // empty: anonymous
    std::string password;    // empty: the anonymous password
    std::string directory;   // remote directory, empty or ending in "/"
    std::string remotePage;  // remote path of the page
    std::string localPage;   // local page; not sent when it does not exist
    std::vector<std::string> files;  // sent after the page, each under its own name in directory
};

// Ends the FTP connection left open by an earlier road and sets up FTP1 for this one: server, log-on
// (anonymous when empty), no remote working directory, the page as the next file. Throws the
// component's errors (busy, a value it refuses) before anything is shown.
void prepareReportUpload(TFTP &ftp, const ReportUpload &upload);

// Shows the status window, sends the page when its file exists, then every existing file of the list
// until the status window's Cancel sets the cancel flag (cleared here before the page, so a Cancel
// during the page counts too). The status window is hidden at every end, failures included. Throws
// the component's errors (FtpAbortedError after a Cancel); returns the number of files sent.
int sendReportFiles(UploadContext &context, FtpTransferStatus &status, const ReportUpload &upload);

} // namespace vantrel
