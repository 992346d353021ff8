#pragma once
// A real DNS server for the look-up tests: ptr_server.py (python3-dnslib) on 127.0.0.1 on a free port,
// answering reverse queries as a table of addresses says (names, "no name", delays, silence). Started by
// the constructor (which waits until it listens), killed by the destructor.
#include <QProcess>
#include <QStringList>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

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
        QStringList arguments{QString::fromStdString(script), "--table", QString::fromStdString(dir_.file("table.json")),
                              "--log", QString::fromStdString(dir_.file("queries.txt"))};
        for (const auto &e : extra)
            arguments << QString::fromStdString(e);
        std::vector<std::string> pythons;
        if (const char *p = std::getenv("VANTREL_PYTHON"))
            pythons.push_back(p);
        pythons.push_back("/usr/bin/python3");  // the system's, which has python3-dnslib
        pythons.push_back("python3");
        std::string why;
        for (const auto &python : pythons) {
            if (python.front() == '/' && !std::filesystem::exists(python))
                continue;
            process_.setProgram(QString::fromStdString(python));
            process_.setArguments(arguments);
            process_.start();
            if (!process_.waitForStarted(5000)) {
                why += python + ": does not start; ";
                continue;
            }
            std::string line;
            while (process_.waitForReadyRead(10000) || process_.canReadLine()) {
                if (!process_.canReadLine())
                    continue;
                line = process_.readLine().trimmed().toStdString();
                break;
            }
            if (line.rfind("PORT ", 0) == 0) {
                port_ = std::stoi(line.substr(5));
                return;
            }
            why += python + ": " + process_.readAllStandardError().toStdString() + "; ";
            process_.kill();
            process_.waitForFinished(5000);
        }
        throw std::runtime_error("the test DNS server (python3-dnslib) does not start: " + why);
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
