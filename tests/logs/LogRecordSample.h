#pragma once
// A log record with a distinct value in every field, for the tests of the record and of its dialog.
#include "logs/LogObject.h"

namespace vantrel::test {

inline TLogRecord sampleLogRecord()
{
    TLogRecord r;
    r.LogName = "Main site";
    r.UploadServer = "up.example.org";
    r.UploadUserName = "uploader";
    r.UploadPassword = "up-secret";
    r.Spare = 0x5a;
    r.RemoteServer = "logs.example.org";
    r.RemoteFilePath = "/var/log/access_log";
    r.RemoteUserName = "fetcher";
    r.RemotePassword = "fetch-secret";
    r.DatabaseFile = "/home/u/site.dbf";
    r.ClearDatabase = true;
    r.AutoRunReport = false;
    r.AutoReportName = "Weekly";
    r.LocalCLOGFile = "/home/u/access_log";
    r.FileIsRemote = false;
    r.UploadDirectory = "/pub/";
    r.AutoUpload = true;
    r.DeleteCLOGAfterImport = true;
    return r;
}

} // namespace vantrel::test
