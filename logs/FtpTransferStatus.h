#pragma once
// The transfer status window as the FTP roads drive it (the window itself is logs/ui/
// TransferProgressWindow.h; it also follows FTP1's start, progress and end events by itself).
#include <string>

namespace vantrel {

inline constexpr const char *kTransferDownloading = "Downloading";
inline constexpr const char *kTransferUploading = "Uploading";

class FtpTransferStatus {
public:
    virtual ~FtpTransferStatus() = default;
    // A road begins: "Logging on to..." and the server, the kind of transfer ("Downloading",
    // "Uploading"), the remote file and the byte count cleared; the window is shown.
    virtual void beginRoad(const std::string &server, const std::string &transferKind) = 0;
    // The remote deletion of an update: "Deleting:", the byte count cleared; the window is shown.
    virtual void beginDeletion() = 0;
    // Each further file of an upload road.
    virtual void setTransferKind(const std::string &transferKind) = 0;
    // The road has ended (or moved no data): the window is hidden.
    virtual void hideStatus() = 0;
};

// Hides the status window when a road ends, however it ends (failures and Cancel included).
class HideStatusAtEnd {
public:
    explicit HideStatusAtEnd(FtpTransferStatus &status) : status_(status) {}
    ~HideStatusAtEnd() { status_.hideStatus(); }
    HideStatusAtEnd(const HideStatusAtEnd &) = delete;
    HideStatusAtEnd &operator=(const HideStatusAtEnd &) = delete;

private:
    FtpTransferStatus &status_;
};

} // namespace vantrel
