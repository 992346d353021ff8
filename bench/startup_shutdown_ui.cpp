// Start-up and shutdown of the whole program on a full home folder: 100 logs, 1,000 queries, 100 reports
// of 10 queries each and a last table of N records (default 1,000,000; argument 1 gives another N).
// Prints the seconds from the creation of the windows until the main window is shown (the table opened,
// filtered and its columns sized), and the seconds of a close with nothing changed, then of a second
// start and close, whose files must be unchanged.
//
//   build/release/bench/startup_shutdown_ui [records]
//
// The keyring is whatever the session offers (none outside a desktop session: then no password is
// looked up or written).
//
// On the development machine (Release, offscreen), 1,000,000 records, filter Code Is 200:
//   without a keyring: shown 0.23 s at the first start, 0.14 s at the second; close 0.08 s;
//   with gnome-keyring under dbus-run-session (200 log passwords and the upload password looked up):
//   shown 0.61 s and 0.45 s; close 0.11 s (no entry written); the second close changes no file.
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "analysis/QueriesFile.h"
#include "analysis/ReportsFile.h"
#include "logs/LogTable.h"
#include "logs/LogsFile.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Program.h"
#include "support/BenchSupport.h"

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

void fillTable(const std::string &path, int64_t records)
{
    if (!LogTable::create(path)) {
        std::fprintf(stderr, "cannot create %s\n", path.c_str());
        std::exit(1);
    }
    LogTable table;
    table.openPath(path);
    Record r;
    for (int64_t i = 1; i <= records; ++i) {
        r[fDomain] = "host" + std::to_string(i % 5000) + ".example.com";
        r[fDate] = "03/" + std::to_string(10 + i % 18) + "/24";
        r[fCode] = i % 4 ? "200" : "404";
        r[fFile] = "page" + std::to_string(i % 700) + ".html";
        table.append(r);
    }
    table.close();
}

void writeDefinitions(const std::string &home)
{
    QueryList queries;
    for (int i = 0; i < 1000; ++i) {
        TQueryRecord q;
        q.Name = "Query " + std::to_string(i);
        q.FirstBreakDown = "Domain";
        queries.add(std::make_unique<TQueryObject>(q));
    }
    writeQueriesFile(home + "/Queries.dat", queries);

    LogList logs;
    for (int i = 0; i < 100; ++i) {
        TLogRecord l;
        l.LogName = "Log " + std::to_string(i);
        l.DatabaseFile = home + "/log" + std::to_string(i) + ".dbf";
        logs.append(std::make_unique<TLogObject>(l));
    }
    try {
        LogsFile(home, nullptr).write(logs);
    } catch (const CredentialError &) {
        // written; there is no keyring to tidy
    }

    std::vector<std::string> names;
    fs::create_directories(home + "/reports");
    for (int i = 0; i < 100; ++i) {
        names.push_back("Report " + std::to_string(i));
        std::vector<std::string> list;
        for (int k = 0; k < 10; ++k)
            list.push_back("Query " + std::to_string((i * 10 + k) % 1000));
        writeQueryListFile(queryListPath(home, names.back()), list);
    }
    writeReportSetFile(home + "/stats.set", names);
}

std::map<std::string, std::string> snapshot(const fs::path &root)
{
    std::map<std::string, std::string> all;
    for (const auto &e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && e.path().extension() != ".dbf") {
            std::ifstream in(e.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            all[e.path().string()] = bytes.str();
        }
    return all;
}

// One run: the windows created and the main window shown, then closed.
void run(const char *label)
{
    bench::Stopwatch clock;
    ProgramWindows windows;
    TForm1 &form = *windows.Form1;
    form.show();
    QApplication::processEvents();
    std::printf("%s: main window shown %.3f s (%lld records, %lld under the filter)\n", label, clock.seconds(),
                static_cast<long long>(form.Table1.recCount()), static_cast<long long>(form.Table1.count()));
    clock.restart();
    const bool closed = form.close();
    std::printf("%s: close with nothing changed %.3f s%s\n", label, clock.seconds(), closed ? "" : " (refused)");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int64_t records = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const fs::path root = fs::temp_directory_path() / ("vantrel-startup-" + std::to_string(getpid()));
    const fs::path home = root / "home";
    fs::create_directories(home);
    fs::create_directories(root / "config");
    qputenv("XDG_CONFIG_HOME", QByteArray((root / "config").c_str()));
    fs::current_path(home);
    QApplication app(argc, argv);

    bench::Stopwatch clock;
    fillTable((home / "last.dbf").string(), records);
    writeDefinitions(home.string());
    std::printf("setup %.2f s\n", clock.seconds());

    // The first run saves the settings with the last table and a filter on the Filter page.
    {
        ProgramWindows windows;
        TForm1 &form = *windows.Form1;
        form.openLogTable((home / "last.dbf").string());
        form.FieldFilterCheckBox1->setChecked(true);
        form.FieldCombo1->setCurrentText("Code");
        form.OperatorCombo1->setCurrentText("Is");
        form.TextEdit1->setText("200");
        if (!form.close())
            std::fprintf(stderr, "the first close was refused\n");
    }
    run("start 1");
    const auto before = snapshot(root);
    run("start 2");
    std::printf("files unchanged by the second close: %s\n", snapshot(root) == before ? "yes" : "NO");
    std::printf("peak memory %.1f MiB\n", bench::peakMemoryMiB());
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(root);
    return 0;
}
