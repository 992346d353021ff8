/*
 * Carries log definitions between the list and the setup dialog's values, and keeps the list's
 * selected position right as logs come, go and move. An add or an edit has two halves around the
 * showing: the begin half sets the name-check flag and fills the values, and the finish half
 * copies them into a log only on OK. Storing cuts overlong text silently, so the close checks,
 * which gather messages and change nothing, are where an overlong database path gets reported.
 */
#include "logs/LogDefinitionRules.h"

#include <sys/stat.h>

#include "base/Ascii.h"
#include "base/ListMove.h"
#include "base/Text.h"

namespace vantrel {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string cut(std::string_view s) { return std::string(s.substr(0, kLogTextRoom)); }

// A stored (8-bit) path names a regular file, or a link to one.
bool isRegularFile(const std::string &path)
{
    // An empty converted path is turned down before stat, which follows links, so a link counts by
    // what it points to.
    const std::string local = pathOfName(path);
    struct stat st {};
    return !local.empty() && ::stat(local.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

std::string withoutFtpPrefix(std::string_view server)
{
    if (server.size() >= 6 && lower(server[0]) == 'f' && lower(server[1]) == 't' && lower(server[2]) == 'p' &&
        server.substr(3, 3) == "://")
        server.remove_prefix(6);
    return std::string(server);
}

std::string findReport(const std::vector<std::string> &reportNames, std::string_view name)
{
    for (const std::string &r : reportNames)
        if (equalsFolded(r, name))
            return r;
    return {};
}

void showLogInDialog(const TLogRecord &r, const std::vector<std::string> &reportNames, LogDialogValues &d)
{
    d.LogNameEdit = r.LogName;
    d.FileIsRemoteCB = r.FileIsRemote;
    d.RemoteFileServerEdit = r.RemoteServer;
    d.RemoteFilePathEdit = r.RemoteFilePath;
    d.RemoteUserNameEdit = r.RemoteUserName;
    d.RemotePasswordEdit = r.RemotePassword;
    d.LocalCLOGFileEdit = r.LocalCLOGFile;
    d.LocalFileLocationEdit = r.DatabaseFile;
    d.ReplaceLocalFileCB = r.ClearDatabase;
    d.DeleteAfterDownloadingCB = r.DeleteCLOGAfterImport;
    d.AutoRunReportCB = r.AutoRunReport;
    // A report that is gone leaves this empty, and OK then stores the empty name over the old one
    // unless another is picked.
    d.AutoRunReportName = findReport(reportNames, r.AutoReportName);
    d.SaveRemoteReportCB = r.AutoUpload;
    d.UploadFileServerEdit = r.UploadServer;
    d.RemoteReportFileNameEdit = r.UploadDirectory;
    d.UploadUserNameEdit = r.UploadUserName;
    d.UploadPasswordEdit = r.UploadPassword;
}

void prepareDialogForNew(LogDialogValues &d)
{
    d.LogNameEdit.clear();
    d.page = 0;
    d.FileIsRemoteCB = true;
    d.DeleteAfterDownloadingCB = false;
    d.LocalFileLocationEdit.clear();
    d.AutoRunReportCB = false;
    d.RemoteReportFileNameEdit.clear();
    d.SaveRemoteReportCB = false;
}

void storeDialogInLog(const LogDialogValues &d, TLogObject &log)
{
    TLogRecord &r = log.Log;
    r.LogName = cut(d.LogNameEdit);
    r.FileIsRemote = d.FileIsRemoteCB;
    // The prefix goes before the cut, so its six characters take no room: a text of 260 with the
    // prefix is stored whole as 254.
    r.RemoteServer = cut(withoutFtpPrefix(d.RemoteFileServerEdit));
    r.RemoteFilePath = cut(d.RemoteFilePathEdit);
    r.RemoteUserName = cut(d.RemoteUserNameEdit);
    r.LocalCLOGFile = cut(d.LocalCLOGFileEdit);
    r.DatabaseFile = cut(d.LocalFileLocationEdit);
    r.ClearDatabase = d.ReplaceLocalFileCB;
    r.DeleteCLOGAfterImport = d.DeleteAfterDownloadingCB;
    r.AutoRunReport = d.AutoRunReportCB;
    r.AutoReportName = cut(d.AutoRunReportName);
    r.AutoUpload = d.SaveRemoteReportCB;
    r.UploadServer = cut(withoutFtpPrefix(d.UploadFileServerEdit));
    r.UploadDirectory = cut(d.RemoteReportFileNameEdit);
    r.UploadUserName = cut(d.UploadUserNameEdit);
    // The comparison uses the cut text, so an entry of 300 characters whose first 255 equal the
    // log's password counts as unchanged. Setting only on a difference keeps an untouched
    // password's state; setPassword gets the uncut text.
    for (auto [kind, text] : {std::pair{PasswordKind::Remote, &d.RemotePasswordEdit},
                              std::pair{PasswordKind::Upload, &d.UploadPasswordEdit}})
        if (cut(*text) != log.password(kind))
            log.setPassword(kind, *text);
}

std::vector<std::string> logDialogCloseMessages(const LogDialogValues &d, bool skipNameCheck, bool validate,
                                                const LogList &logs)
{
    namespace M = LogDialogMessages;
    std::vector<std::string> out;
    if (!skipNameCheck && logs.find(d.LogNameEdit) >= 0)
        out.emplace_back(M::DuplicateName);
    // The duplicate-name check above does not depend on validate; without validate it is the only
    // message that can come out.
    if (!validate)
        return out;
    if (d.LogNameEdit.empty())
        out.emplace_back(M::NoName);
    const std::string &location = d.LocalFileLocationEdit;
    if (location.empty())
        out.emplace_back(M::NoLocation);
    if (!d.FileIsRemoteCB) {
        // The record keeps 255 characters: a longer path would be stored as the name of another file.
        if (d.LocalCLOGFileEdit.size() > kLogTextRoom)
            out.emplace_back(M::LongCLOGFile);
        else if (!isRegularFile(d.LocalCLOGFileEdit))
            out.emplace_back(M::NoCLOGFile);
    }
    // Testing n first keeps n - 3 from wrapping on short text. An empty location therefore gets
    // both NoLocation and NotDbf, and the length is reported only once the ending passes.
    const size_t n = location.size();
    if (n < 5 || lower(location[n - 3]) != 'd' || lower(location[n - 2]) != 'b' || lower(location[n - 1]) != 'f')
        out.emplace_back(M::NotDbf);
    else if (n > kLogTextRoom)
        out.emplace_back(M::LongLocation);
    const std::string &directory = d.RemoteReportFileNameEdit;
    if (!directory.empty() && directory.back() != '/')
        out.emplace_back(M::NoSlash);
    return out;
}

void LogListPage::select(long position)
{
    selected_ = position >= 0 && size_t(position) < logs_.size() ? position : -1;
}

void LogListPage::beginNew()
{
    // An earlier Edit or Cancel may have left the flag set, so each New turns the name check back
    // on.
    SkipLogNameCheck = false;
    prepareDialogForNew(dialog);
}

void LogListPage::finishNew(bool ok)
{
    if (!ok)
        return;
    auto log = std::make_unique<TLogObject>(TLogRecord{});
    storeDialogInLog(dialog, *log);
    logs_.append(std::move(log));
}

bool LogListPage::beginEdit()
{
    // The edited log is itself in the list, so its unchanged name would otherwise be reported as a
    // duplicate.
    SkipLogNameCheck = true;
    if (selected_ < 0)
        return false;
    showLogInDialog(logs_.at(size_t(selected_)).Log, reportNames, dialog);
    return true;
}

void LogListPage::finishEdit(bool ok)
{
    if (ok && selected_ >= 0)
        storeDialogInLog(dialog, logs_.at(size_t(selected_)));
}

void LogListPage::deleteSelected()
{
    if (selected_ < 0)
        return;
    logs_.remove(size_t(selected_));
    // The position is kept when another log slid into it. With three logs and 2 selected, two
    // remain and the selection becomes 1; with 0 selected it stays 0.
    if (logs_.empty())
        selected_ = -1;
    else if (size_t(selected_) >= logs_.size())
        selected_ = long(logs_.size()) - 1;
}

void LogListPage::moveUp()
{
    if (selected_ <= 0)
        return;
    move(selected_, selected_ - 1);
}

void LogListPage::moveDown()
{
    // Adding one to the position, not taking one from the size, avoids unsigned wrap on an empty
    // list.
    if (selected_ < 0 || size_t(selected_) + 1 >= logs_.size())
        return;
    move(selected_, selected_ + 1);
}

bool LogListPage::move(long from, long to)
{
    const auto n = long(logs_.size());
    // Both indexes are checked while still signed, before the casts below and before anything
    // changes.
    if (from < 0 || to < 0 || from >= n || to >= n)
        return false;
    logs_.move(size_t(from), size_t(to));
    selected_ = followMove(selected_, from, to);
    return true;
}

} // namespace vantrel
