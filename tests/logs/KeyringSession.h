#pragma once
// A real Secret Service for the tests: a private D-Bus session bus (dbus-daemon) and gnome-keyring-daemon
// on it, with its home and data folders in a temporary folder and its login keyring unlocked. The bus
// address is put into this process's environment, so the keyring code of the process talks to it.
//
// The keyring library keeps its bus connection for the life of the process, so one session serves every
// test of a process: sharedKeyring() starts it at its first call and keeps it to the end.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <sys/prctl.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "logs/ftp/FtpTestServer.h"   // ensureCoreApplication
#include "support/TestSupport.h"

namespace vantrel::test {

class KeyringSession {
public:
    KeyringSession()
    {
        try {
            start();
        } catch (...) {
            stop();
            throw;
        }
    }

    ~KeyringSession() { stop(); }

    KeyringSession(const KeyringSession &) = delete;
    KeyringSession &operator=(const KeyringSession &) = delete;

    // The file in which the daemon keeps the login keyring.
    std::string keyringFile() const { return root_.file("data") + "/keyrings/login.keyring"; }

    // The attribute lines of every entry filed under service, as secret-tool (libsecret-tools) shows
    // them: one "attribute.user = <key>" line per entry.
    std::vector<std::string> storedKeys(const std::string &service) const
    {
        QProcess tool;
        tool.start("secret-tool", {"search", "--all", "server", QString::fromStdString(service)});
        tool.waitForFinished(10000);
        std::vector<std::string> keys;
        const QByteArray all = tool.readAllStandardOutput() + tool.readAllStandardError();
        for (const QByteArray &line : all.split('\n'))
            if (line.startsWith("attribute.user = "))
                keys.push_back(line.mid(17).toStdString());
        return keys;
    }

private:
    void start()
    {
        ensureCoreApplication();
        for (const char *sub : {"home", "data", "run"})
            std::filesystem::create_directory(root_.file(sub));
        std::filesystem::permissions(root_.file("run"), std::filesystem::perms::owner_all);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString(root_.file("home")));
        env.insert("XDG_DATA_HOME", QString::fromStdString(root_.file("data")));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(root_.file("run")));
        env.remove("DISPLAY");

        // Neither daemon outlives this process, however it ends.
        for (QProcess *p : {&bus_, &keyring_})
            p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        bus_.setProcessEnvironment(env);
        bus_.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        if (!bus_.waitForStarted(5000))
            throw std::runtime_error("dbus-daemon (package dbus-daemon) does not start");
        QByteArray address;
        while (!address.contains('\n') && bus_.waitForReadyRead(10000))
            address += bus_.readAllStandardOutput();
        address = address.trimmed();
        if (address.isEmpty())
            throw std::runtime_error("dbus-daemon gave no bus address: " + bus_.readAllStandardError().toStdString());
        address_ = address.toStdString();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(address));

        keyring_.setProcessEnvironment(env);
        keyring_.start("gnome-keyring-daemon", {"--foreground", "--unlock", "--components=secrets"});
        if (!keyring_.waitForStarted(5000))
            throw std::runtime_error("gnome-keyring-daemon (package gnome-keyring) does not start");
        // The login keyring's password, on standard input up to its end.
        keyring_.write("vantrel-test-keyring");
        keyring_.waitForBytesWritten(5000);
        keyring_.closeWriteChannel();

        // Ready once the daemon owns the Secret Service's name on the bus.
        for (int tries = 0; tries < 100; ++tries) {
            QProcess ask;
            ask.setProcessEnvironment(env);
            ask.start("dbus-send", {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                                    "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"});
            if (ask.waitForFinished(5000) && ask.readAllStandardOutput().contains("boolean true"))
                return;
            if (keyring_.state() == QProcess::NotRunning)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        throw std::runtime_error("gnome-keyring-daemon does not offer the Secret Service: " +
                                 keyring_.readAllStandardError().toStdString());
    }


    void stop()
    {
        for (QProcess *p : {&keyring_, &bus_}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    TempDir root_;
    QProcess bus_;
    QProcess keyring_;
    std::string address_;
};

// The session of this process; null when it cannot start (error says why).
inline KeyringSession *sharedKeyring(std::string *error = nullptr)
{
    static std::string why;
    static std::unique_ptr<KeyringSession> session = []() -> std::unique_ptr<KeyringSession> {
        try {
            return std::make_unique<KeyringSession>();
        } catch (const std::exception &e) {
            why = e.what();
            return nullptr;
        }
    }();
    if (error)
        *error = why;
    return session.get();
}

} // namespace vantrel::test
