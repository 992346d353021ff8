#pragma once
// Shared helpers of the tests: a temporary folder, the recorded messages, fixture paths.
#include <algorithm>
#include <string>
#include <sys/resource.h>
#include <vector>

#include <QDir>
#include <QIODevice>

#include "base/Messages.h"

namespace vantrel::test {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// While it lives, the process's current directory is home (where the program takes its home directory
// from at start-up); the one before is put back at the end.
class InHome {
public:
    explicit InHome(const std::string &home) : previous_(QDir::currentPath()) { QDir::setCurrent(QString::fromStdString(home)); }
    ~InHome() { QDir::setCurrent(previous_); }
    InHome(const InHome &) = delete;
    InHome &operator=(const InHome &) = delete;

private:
    QString previous_;
};

// Installs itself as the message sink for its lifetime and keeps the texts in order.
class RecordedMessages : public MessageSink {
public:
    RecordedMessages();
    ~RecordedMessages() override;
    void showMessage(const std::string &text) override { texts.push_back(text); }
    void showError(const std::string &text) override { errors.push_back(text); }
    bool ask(const std::string &question) override
    {
        questions.push_back(question);
        return answer;
    }
    std::vector<std::string> texts;
    std::vector<std::string> errors;
    std::vector<std::string> questions;
    bool answer = true;  // what every question is answered (true: OK)

private:
    MessageSink *previous_;
};

// While it lives, files of this process may not grow beyond the given size (SIGXFSZ ignored, so a
// write past it fails with EFBIG): a disk that fills up, for root too.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    struct rlimit old_ {};
    void (*handler_)(int);
};

// A device that takes `room` bytes and then fails, as a full disk does.
class FailingDevice : public QIODevice {
public:
    explicit FailingDevice(qint64 room) : room_(room) { open(QIODevice::WriteOnly); }
    QByteArray taken;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        const qint64 n = std::min(size, room_ - taken.size());
        if (n <= 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        taken.append(data, n);
        return n;
    }

private:
    qint64 room_;
};

// Path of a fixture file under tests/ (VANTREL_TEST_DATA).
std::string fixturePath(const std::string &relative);

std::string readFile(const std::string &path);
void writeFile(const std::string &path, const std::string &bytes);

} // namespace vantrel::test
