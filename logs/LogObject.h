#pragma once
// A log definition: the fixed-layout record TLogRecord, which is also one 3078-byte record of logs.dat,
// and TLogObject, the record and what is known of its two passwords.
//
// Texts are 8-bit and cut to their room of 255 characters whenever a record is stored or written.
// Booleans are written as 0 or 1; any non-zero byte read counts as true. The reserved byte Spare is kept
// as read.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class QIODevice;

namespace vantrel {

constexpr size_t kLogRecordSize = 3078;
constexpr size_t kLogTextRoom = 255;

struct TLogRecord {
    std::string LogName;
    std::string UploadServer;
    std::string UploadUserName;
    std::string UploadPassword;
    uint8_t Spare = 0;
    std::string RemoteServer;
    std::string RemoteFilePath;
    std::string RemoteUserName;
    std::string RemotePassword;
    std::string DatabaseFile;
    bool ClearDatabase = false;
    bool AutoRunReport = false;
    std::string AutoReportName;
    std::string LocalCLOGFile;
    bool FileIsRemote = true;
    std::string UploadDirectory;
    bool AutoUpload = false;
    bool DeleteCLOGAfterImport = false;

    bool operator==(const TLogRecord &) const = default;
};

// Byte offsets of the record's fields in logs.dat.
namespace LogRecordLayout {
constexpr size_t LogName = 0, UploadServer = 256, UploadUserName = 512, UploadPassword = 768, Spare = 1024,
                 RemoteServer = 1025, RemoteFilePath = 1281, RemoteUserName = 1537, RemotePassword = 1793,
                 DatabaseFile = 2049, ClearDatabase = 2305, AutoRunReport = 2306, AutoReportName = 2307,
                 LocalCLOGFile = 2563, FileIsRemote = 2819, UploadDirectory = 2820, AutoUpload = 3076,
                 DeleteCLOGAfterImport = 3077;
}

using LogRecordBytes = std::array<unsigned char, kLogRecordSize>;

// The 3078 bytes of a record, passwords included as they stand (the file writer empties them). Texts
// longer than 255 characters are cut; the bytes past each text are 0.
LogRecordBytes encodeLogRecord(const TLogRecord &record);
// A record from its 3078 bytes. Never fails: the bytes past each text are ignored.
TLogRecord decodeLogRecord(const unsigned char *bytes);

// The record with every text cut to 255 characters.
TLogRecord cutToRoom(TLogRecord record);

// The two passwords of a log.
enum class PasswordKind { Remote, Upload };

class TLogObject {
public:
    // TLogObject.Create: a copy of every field of the record (texts cut to 255 characters).
    explicit TLogObject(const TLogRecord &record) : Log(cutToRoom(record)) {}

    TLogRecord Log;

    std::string &password(PasswordKind kind)
    {
        return kind == PasswordKind::Remote ? Log.RemotePassword : Log.UploadPassword;
    }
    const std::string &password(PasswordKind kind) const
    {
        return kind == PasswordKind::Remote ? Log.RemotePassword : Log.UploadPassword;
    }
    const std::string &server(PasswordKind kind) const
    {
        return kind == PasswordKind::Remote ? Log.RemoteServer : Log.UploadServer;
    }
    const std::string &userName(PasswordKind kind) const
    {
        return kind == PasswordKind::Remote ? Log.RemoteUserName : Log.UploadUserName;
    }

    // Why the password of this kind is unknown (the credential store could not be read); empty when it
    // is known. A road that needs an unknown password is refused with this text.
    const std::string &passwordProblem(PasswordKind kind) const { return problem_[index(kind)]; }
    void setPasswordProblem(PasswordKind kind, std::string why) { problem_[index(kind)] = std::move(why); }

    // A password the user entered: it is known from now on.
    void setPassword(PasswordKind kind, std::string text)
    {
        if (text.size() > kLogTextRoom)
            text.resize(kLogTextRoom);
        password(kind) = std::move(text);
        problem_[index(kind)].clear();
    }

private:
    static size_t index(PasswordKind kind) { return kind == PasswordKind::Remote ? 0 : 1; }
    std::array<std::string, 2> problem_;
};

} // namespace vantrel
