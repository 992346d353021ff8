/*
 * Points the FTP component at a server and then sends the report page and its files one after
 * another. prepareReportUpload comes first, since sendReportFiles sets only file names and starts
 * uploads, without server or log-on. Errors thrown by the component end the sending at once.
 */
#include "logs/UploadReport.h"

#include <filesystem>

#include "base/Paths.h"
#include "logs/FtpClient.h"
#include "logs/Session.h"

namespace vantrel {

namespace {

bool isFile(const std::string &path)
{
    // With ec a failed query counts as no file instead of throwing.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(std::filesystem::path(path), ec);
}

} // namespace

void prepareReportUpload(TFTP &ftp, const ReportUpload &upload)
{
    ftp.setAction(ftpLogoff);
    ftp.setRemoteHost(upload.server);
    ftp.setUser(ftpUserOrAnonymous(upload.userName));
    ftp.setPassword(ftpPasswordOrAnonymous(upload.password));
    ftp.setRemotePath("");  // every remote name carries its directory
    ftp.setRemoteFile(upload.remotePage);
    ftp.setLocalFile(upload.localPage);
}

int sendReportFiles(UploadContext &context, FtpTransferStatus &status, const ReportUpload &upload)
{
    TFTP &ftp = context.ftp();
    HideStatusAtEnd hide(status);
    status.beginRoad(upload.server, kTransferUploading);
    context.session().setCancelTransfer(false);

    int sent = 0;
    if (isFile(upload.localPage)) {
        ftp.setRemoteFile(upload.remotePage);
        ftp.setLocalFile(upload.localPage);
        ftp.setAction(ftpUpload);
        // Reached only when the upload did not throw.
        ++sent;
    }
    for (const std::string &file : upload.files) {
        // Checked between files, so a Cancel seen here skips the rest and still returns the count.
        if (context.session().CancelTransfer())
            break;
        if (!isFile(file))
            continue;  // files that are gone are passed over silently
        ftp.setLocalFile(file);
        ftp.setRemoteFile(upload.directory + fileNameOf(file));
        status.setTransferKind(kTransferUploading);
        ftp.setAction(ftpUpload);
        ++sent;
    }
    return sent;
}

} // namespace vantrel
