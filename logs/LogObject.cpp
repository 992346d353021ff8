/*
 * Converts a log definition between its struct form and its fixed byte record, and cuts its texts
 * to the room that record gives them. encodeLogRecord and decodeLogRecord mirror each other field
 * by field through the offsets in LogRecordLayout, so a field changed in one has to change in the
 * other. They share no state, and neither does any file access.
 */
#include "logs/LogObject.h"

#include <initializer_list>

#include "base/ShortString.h"

namespace vantrel {

namespace L = LogRecordLayout;

namespace {

// A text field spans 256 bytes in the layout, one more than its room of 255: LogName starts at 0
// and UploadServer at 256.
void putText(LogRecordBytes &b, size_t at, const std::string &s) { putShortString(b.data() + at, kLogTextRoom, s); }
std::string getText(const unsigned char *b, size_t at) { return getShortString(b + at, kLogTextRoom); }

} // namespace

LogRecordBytes encodeLogRecord(const TLogRecord &r)
{
    // The offsets leave no gaps: the last one, DeleteCLOGAfterImport at 3077, is the final byte of
    // the 3078. Moving one field shifts all that follow and makes existing records unreadable.
    LogRecordBytes b{};
    putText(b, L::LogName, r.LogName);
    putText(b, L::UploadServer, r.UploadServer);
    putText(b, L::UploadUserName, r.UploadUserName);
    putText(b, L::UploadPassword, r.UploadPassword);
    b[L::Spare] = r.Spare;
    putText(b, L::RemoteServer, r.RemoteServer);
    putText(b, L::RemoteFilePath, r.RemoteFilePath);
    putText(b, L::RemoteUserName, r.RemoteUserName);
    putText(b, L::RemotePassword, r.RemotePassword);
    putText(b, L::DatabaseFile, r.DatabaseFile);
    b[L::ClearDatabase] = r.ClearDatabase ? 1 : 0;
    b[L::AutoRunReport] = r.AutoRunReport ? 1 : 0;
    putText(b, L::AutoReportName, r.AutoReportName);
    putText(b, L::LocalCLOGFile, r.LocalCLOGFile);
    b[L::FileIsRemote] = r.FileIsRemote ? 1 : 0;
    putText(b, L::UploadDirectory, r.UploadDirectory);
    b[L::AutoUpload] = r.AutoUpload ? 1 : 0;
    b[L::DeleteCLOGAfterImport] = r.DeleteCLOGAfterImport ? 1 : 0;
    return b;
}

TLogRecord decodeLogRecord(const unsigned char *b)
{
    TLogRecord r;
    r.LogName = getText(b, L::LogName);
    r.UploadServer = getText(b, L::UploadServer);
    r.UploadUserName = getText(b, L::UploadUserName);
    r.UploadPassword = getText(b, L::UploadPassword);
    r.Spare = b[L::Spare];
    r.RemoteServer = getText(b, L::RemoteServer);
    r.RemoteFilePath = getText(b, L::RemoteFilePath);
    r.RemoteUserName = getText(b, L::RemoteUserName);
    r.RemotePassword = getText(b, L::RemotePassword);
    r.DatabaseFile = getText(b, L::DatabaseFile);
    r.ClearDatabase = b[L::ClearDatabase] != 0;
    r.AutoRunReport = b[L::AutoRunReport] != 0;
    r.AutoReportName = getText(b, L::AutoReportName);
    r.LocalCLOGFile = getText(b, L::LocalCLOGFile);
    r.FileIsRemote = b[L::FileIsRemote] != 0;
    r.UploadDirectory = getText(b, L::UploadDirectory);
    r.AutoUpload = b[L::AutoUpload] != 0;
    r.DeleteCLOGAfterImport = b[L::DeleteCLOGAfterImport] != 0;
    return r;
}

TLogRecord cutToRoom(TLogRecord r)
{
    // The pointers lead into the by-value parameter, so the caller's record keeps its full texts.
    // A text of 300 characters keeps its first 255; one of exactly 255 is left alone. A text field
    // added to the record must be listed here too.
    for (std::string *s : {&r.LogName, &r.UploadServer, &r.UploadUserName, &r.UploadPassword, &r.RemoteServer,
                           &r.RemoteFilePath, &r.RemoteUserName, &r.RemotePassword, &r.DatabaseFile,
                           &r.AutoReportName, &r.LocalCLOGFile, &r.UploadDirectory})
        if (s->size() > kLogTextRoom)
            s->resize(kLogTextRoom);
    return r;
}

} // namespace vantrel
