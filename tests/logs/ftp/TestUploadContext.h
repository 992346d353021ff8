#pragma once
// The main window's side of the upload windows, as plain members that the tests set.
#include <string>
#include <vector>

#include "logs/FtpClient.h"
#include "logs/UploadContext.h"

namespace vantrel::test {

class TestUploadContext : public UploadContext {
public:
    TFTP &ftp() override { return FTP1; }
    const UploadDefaults &uploadDefaults() const override { return UploadDefaultsValue; }
    std::string lastReportFile() const override { return LastReportFile; }
    std::vector<std::string> filesUsed() const override { return FilesUsed; }
    bool cancelTransfer() const override { return CancelTransfer; }
    void setCancelTransfer(bool cancel) override { CancelTransfer = cancel; }

    TFTP FTP1;
    UploadDefaults UploadDefaultsValue;
    std::string LastReportFile;
    std::vector<std::string> FilesUsed;
    bool CancelTransfer = false;
};

} // namespace vantrel::test
