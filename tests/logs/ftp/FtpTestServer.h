#pragma once
// A real FTP server for the tests: ftp_server.py (pyftpdlib) on 127.0.0.1 on a free port, serving a
// fresh temporary folder. Started by the constructor (which waits until it listens), killed by the
// destructor. See ftp_server.py for its accounts and its slow and dropping files.
#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>
#include <QStringList>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "logs/ScriptServer.h"
#include "support/TestSupport.h"

namespace vantrel::test {

// An application object for logic tests whose code waits in an event loop; created once, kept for the
// rest of the program.
inline void ensureCoreApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "vantrel-tests";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    (void)app;
}

// A port of 127.0.0.1 on which nothing listens.
inline int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

class FtpTestServer {
public:
    // throttle: bytes a second of the "slow*" files; dropAfter: bytes of a "drop*" file sent before the
    // server cuts the connections.
    explicit FtpTestServer(int throttle = 64 * 1024, int dropAfter = 64 * 1024)
    {
        std::string script = fixturePath("logs/ftp/ftp_server.py");
        if (!std::filesystem::exists(script))  // beside this header, when the fixture folder is not given
            script = (std::filesystem::path(__FILE__).parent_path() / "ftp_server.py").string();
        port_ = startScriptServer(process_, script,
                                  {"--root", QString::fromStdString(root_.path()), "--throttle", QString::number(throttle),
                                   "--drop-after", QString::number(dropAfter), "--logins",
                                   QString::fromStdString(side_.file("logins.txt"))},
                                  "the test FTP server (python3-pyftpdlib)");
    }

    ~FtpTestServer()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }

    FtpTestServer(const FtpTestServer &) = delete;
    FtpTestServer &operator=(const FtpTestServer &) = delete;

    int port() const { return port_; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    const std::string &root() const { return root_.path(); }
    std::string file(const std::string &relative) const { return root_.path() + "/" + relative; }

    // Every log-on attempt so far, as (user, password), oldest first.
    std::vector<std::pair<std::string, std::string>> logins() const
    {
        std::vector<std::pair<std::string, std::string>> out;
        std::ifstream in(side_.file("logins.txt"));
        std::string line;
        while (std::getline(in, line)) {
            const size_t tab = line.find('\t');
            out.emplace_back(line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1));
        }
        return out;
    }

private:
    TempDir root_;
    TempDir side_;
    QProcess process_;
    int port_ = 0;
};

// The server of a test suite: started by SetUpTestSuite, stopped by TearDownTestSuite. A server that
// does not start fails every test of the suite with the reason (in SetUp), instead of leaving them
// skipped.
class SuiteFtpServer {
public:
    void start(int throttle = 64 * 1024, int dropAfter = 64 * 1024)
    {
        try {
            server_ = std::make_unique<FtpTestServer>(throttle, dropAfter);
        } catch (const std::exception &e) {
            error_ = e.what();
        }
    }
    void stop() { server_.reset(); }
    FtpTestServer *get() const { return server_.get(); }
    const std::string &error() const { return error_; }

private:
    std::unique_ptr<FtpTestServer> server_;
    std::string error_;
};

// A fixture whose suite shares one server: `class MyTest : public FtpServerSuite<MyTest>`; its tests
// see the server as `server` (null when it did not start: `suite.error()` says why).
template <class Suite>
class FtpServerSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        suite.start();
        server = suite.get();
    }
    static void TearDownTestSuite()
    {
        suite.stop();
        server = nullptr;
    }

    static inline SuiteFtpServer suite;
    static inline FtpTestServer *server = nullptr;
};

} // namespace vantrel::test
