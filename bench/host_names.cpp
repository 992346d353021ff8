// The host-name pass over a large log table, against the local PTR server on 127.0.0.1, run as the
// user runs it: the main window's "Get Host Names for IP Addresses" button, offscreen, with the
// progress window, the grid and the navigator as they are in the program.
//
//   make-clog --lines 1000000 --hosts 50000 > big.log
//   host_names --import big.log TABLE    imports the log into a new TABLE first
//   host_names TABLE                     then any number of passes, each on a fresh copy of TABLE
//
// The server answers every query after --delay seconds (0.02), "no name" for --nxdomain percent of the
// addresses (20) and nothing at all for --silent per mille (1). Prints the seconds, the CPU seconds,
// the look-ups made, the most seen in flight, the records rewritten, the longest pause of the event
// loop, the peak memory and the copy's integrity check.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "logs/ClogImport.h"
#include "logs/HostNames.h"
#include "logs/IPInfo.h"
#include "logs/LogTable.h"
#include "logs/ui/HostNamesView.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Program.h"
#include "support/BenchSupport.h"

using namespace vantrel;

namespace {

std::string integrity(const std::string &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr);
    std::string result = s && sqlite3_step(s) == SQLITE_ROW ? reinterpret_cast<const char *>(sqlite3_column_text(s, 0)) : "?";
    sqlite3_finalize(s);
    sqlite3_close(db);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::string path, clog;
    std::string delay = "0.02", nxdomain = "20", silent = "1";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--import") == 0 && i + 1 < argc)
            clog = argv[++i];
        else if (std::strcmp(argv[i], "--delay") == 0 && i + 1 < argc)
            delay = argv[++i];
        else if (std::strcmp(argv[i], "--nxdomain") == 0 && i + 1 < argc)
            nxdomain = argv[++i];
        else if (std::strcmp(argv[i], "--silent") == 0 && i + 1 < argc)
            silent = argv[++i];
        else
            path = argv[i];
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: host_names [--import CLOG] [--delay S] [--nxdomain PERCENT] [--silent PER_MILLE] TABLE\n");
        return 2;
    }
    QProcess server;
    try {
        if (!clog.empty()) {
            LogTable fresh;
            bench::Stopwatch importTime;
            ImportCLOGFile(fresh, clog, path);
            if (!fresh.isOpen())
                throw std::runtime_error("cannot create " + path);
            std::printf("import             %.3f s\n", importTime.seconds());
        }
        const std::string work = path + ".work.dbf";
        std::filesystem::copy_file(path, work, std::filesystem::copy_options::overwrite_existing);

        const std::string script =
            (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/logs/dns/ptr_server.py").string();
        server.setProgram("/usr/bin/python3");
        server.setArguments({QString::fromStdString(script), "--default-name", "h{d}-{c}.{b}.{a}.example.net",
                             "--delay", QString::fromStdString(delay), "--nxdomain-percent",
                             QString::fromStdString(nxdomain), "--silent-per-mille", QString::fromStdString(silent)});
        server.start();
        if (!server.waitForStarted(5000) || !server.waitForReadyRead(10000))
            throw std::runtime_error("the PTR server does not start");
        const std::string line = server.readLine().trimmed().toStdString();
        if (line.rfind("PORT ", 0) != 0)
            throw std::runtime_error("the PTR server does not start: " + line);

        ProgramWindows windows;
        TForm1 &form = *windows.Form1;
        form.show();
        form.openLogTable(work);
        LogTable &table = form.Table1;
        // What the pass should look up: the distinct plain addresses of the table (not timed).
        std::unordered_set<std::string> distinct;
        for (LogTable::Scanner scan = table.scan(1u << fDomain); scan.next();)
            if (isPlainIPv4Address(scan.field(fDomain)))
                distinct.emplace(scan.field(fDomain));
        form.IPInfo1->setServer("127.0.0.1", std::stoi(line.substr(5)));
        form.IPInfo1->setTimeout(1000, 1);
        const HostNamePass &pass = form.HostNames->pass();

        // The longest time the event loop went without running a 5 ms timer.
        bench::Stopwatch wall;
        QElapsedTimer sinceTick;
        qint64 longestPause = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 pause = sinceTick.restart();
            if (std::getenv("HOST_NAMES_PAUSES") && pause > 25)
                std::fprintf(stderr, "pause %lld ms at %.2f s\n", static_cast<long long>(pause), wall.seconds());
            longestPause = std::max(longestPause, pause);
        });
        wall.restart();
        const double cpu0 = bench::processorSeconds();
        sinceTick.start();
        tick.start(5);
        form.ResolveIPAddressesButton->click();
        tick.stop();
        const double seconds = wall.seconds();
        const double cpu = bench::processorSeconds() - cpu0;
        const int64_t records = table.recCount();
        table.close();

        std::printf("records            %lld\n", static_cast<long long>(records));
        std::printf("seconds            %.2f s\n", seconds);
        std::printf("CPU seconds        %.2f s\n", cpu);
        std::printf("look-ups made      %lld (distinct addresses %zu)\n", static_cast<long long>(pass.figures().lookups),
                    distinct.size());
        std::printf("most in flight     %d\n", pass.figures().mostInFlight);
        std::printf("records rewritten  %lld\n", static_cast<long long>(pass.figures().rewritten));
        std::printf("progress           %lld of %lld\n", static_cast<long long>(pass.position()),
                    static_cast<long long>(pass.total()));
        std::printf("longest pause      %lld ms\n", static_cast<long long>(longestPause));
        std::printf("peak memory        %.1f MiB\n", bench::peakMemoryMiB());
        std::printf("integrity check    %s\n", integrity(work).c_str());
        std::filesystem::remove(work);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "host_names: %s\n", e.what());
        server.kill();
        server.waitForFinished(5000);
        return 1;
    }
    server.kill();
    server.waitForFinished(5000);
    return 0;
}
