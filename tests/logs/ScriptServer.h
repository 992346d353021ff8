#pragma once
// Starts a test server written in Python (the FTP and DNS servers of the tests) and waits until it
// listens: the script prints "PORT <n>" once it does.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantrel::test {

// Runs script with arguments in process, trying VANTREL_PYTHON, then the system's /usr/bin/python3 (the
// one that has the Debian packages), then python3 on the path; returns the port. Throws
// std::runtime_error naming what with each interpreter's reason when none starts the server.
inline int startScriptServer(QProcess &process, const std::string &script, const QStringList &arguments,
                             const std::string &what)
{
    std::vector<std::string> pythons;
    if (const char *p = std::getenv("VANTREL_PYTHON"))
        pythons.push_back(p);
    pythons.push_back("/usr/bin/python3");
    pythons.push_back("python3");
    std::string why;
    for (const auto &python : pythons) {
        if (python.front() == '/' && !std::filesystem::exists(python))
            continue;
        process.setProgram(QString::fromStdString(python));
        process.setArguments(QStringList{QString::fromStdString(script)} + arguments);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start();
        if (!process.waitForStarted(5000)) {
            why += python + ": does not start; ";
            continue;
        }
        std::string line;
        while (process.waitForReadyRead(10000) || process.canReadLine()) {
            if (!process.canReadLine())
                continue;
            line = process.readLine().trimmed().toStdString();
            break;
        }
        if (line.rfind("PORT ", 0) == 0)
            return std::stoi(line.substr(5));
        why += python + ": " + process.readAllStandardError().toStdString() + "; ";
        process.kill();
        process.waitForFinished(5000);
    }
    throw std::runtime_error(what + " does not start: " + why);
}

} // namespace vantrel::test
