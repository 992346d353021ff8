#pragma once
// The main window's side of the upload windows, as plain members that the tests set, and a session
// of its own (its CancelTransfer flag, the busy state of a transfer).
#include <string>
#include <vector>

#include "logs/FtpClient.h"
#include "logs/Session.h"
#include "logs/UploadContext.h"

namespace vantrel::test {

class TestUploadContext : public UploadContext {
public:
    TFTP &ftp() override { return FTP1; }
    const UploadDefaults &uploadDefaults() const override { return UploadDefaultsValue; }
    std::string lastReportFile() const override { return LastReportFile; }
    std::vector<std::string> filesUsed() const override { return FilesUsed; }
    Session &session() override { return state; }

    TFTP FTP1;
    UploadDefaults UploadDefaultsValue;
    std::string LastReportFile;
    std::vector<std::string> FilesUsed;
    Session state;
};

} // namespace vantrel::test
