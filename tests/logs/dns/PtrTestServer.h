#pragma once
// A real DNS server for the look-up tests: ptr_server.py (python3-dnslib) on 127.0.0.1 on a free port,
// answering reverse queries as a table of addresses says (names, "no name", delays, silence). Started by
// the constructor (which waits until it listens), killed by the destructor.
#include <QProcess>
#include <QStringList>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "logs/ScriptServer.h"
#include "support/TestSupport.h"

namespace vantrel::test {

class PtrTestServer {
public:
    // tableJson: {"a.b.c.d": {"name": ..., "nxdomain": true, "silent": true, "delay": seconds}}. extra:
    // further options of the script (a default rule for the addresses the table does not hold).
    explicit PtrTestServer(const std::string &tableJson = "{}", const std::vector<std::string> &extra = {})
    {
        writeFile(dir_.file("table.json"), tableJson);
        std::string script = fixturePath("logs/dns/ptr_server.py");
        if (!std::filesystem::exists(script))
            script = (std::filesystem::path(__FILE__).parent_path() / "ptr_server.py").string();
        QStringList arguments{"--table", QString::fromStdString(dir_.file("table.json")),
                              "--log", QString::fromStdString(dir_.file("queries.txt"))};
        for (const auto &e : extra)
            arguments << QString::fromStdString(e);
        port_ = startScriptServer(process_, script, arguments, "the test DNS server (python3-dnslib)");
    }

    ~PtrTestServer()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }

    PtrTestServer(const PtrTestServer &) = delete;
    PtrTestServer &operator=(const PtrTestServer &) = delete;

    int port() const { return port_; }

    // The address of every query received so far, in order.
    std::vector<std::string> queries() const
    {
        std::vector<std::string> out;
        std::ifstream in(dir_.file("queries.txt"));
        std::string line;
        while (std::getline(in, line))
            out.push_back(line);
        return out;
    }

private:
    TempDir dir_;
    QProcess process_;
    int port_ = 0;
};

} // namespace vantrel::test
