// What letting the GUI process its messages costs a pass over the log table: one pass of N records
// (default 1,000,000) that counts the hits per client host, moves the progress window's bar and asks for
// the messages to be processed after every record, as the passes do. Run three ways: without asking
// (the pass's own work), asking with the rate-limited pump of the main window, and processing the
// messages on every request. Then the import of a CLOG file of as many lines through the main window,
// with the pump and with processing every tenth line.
//
//   build/release/bench/progress_events_ui [records]
//
// On the development machine (Release, offscreen, 1,000,000 records, best of three):
//   own work only                1.17 s
//   rate-limited pump (20 ms)    1.08 s, the loop ran 54 times, 0.001 s in it (0.1 % of the pass)
//   processing every record      2.63 s, the loop ran 1,000,000 times, 1.19 s in it (45 % of the pass)
// and the import of 1,000,000 lines through the main window (the GUI's turn asked every tenth line):
//   rate-limited pump (20 ms)    1.49 s, the loop ran 70 times, 0.017 s in it (1.2 %)
//   processing every tenth line  3.88 s, the loop ran 100,000 times, 2.15 s in it (55 %)
#include <QApplication>
#include <QProgressBar>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "logs/LogTable.h"
#include "logs/ui/ProgressWindow.h"
#include "shell/EventPump.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Program.h"
#include "support/BenchSupport.h"

using namespace vantrel;

namespace {

enum class Mode { None, Pump, Every };

struct Result {
    double seconds;      // the whole pass
    int64_t loops;       // times the event loop ran
    double inLoop;       // seconds of the pass spent in the event loop
};

Result pass(TForm1 &form, TProgressWindow &window, Mode mode)
{
    std::unordered_map<std::string, int64_t> hits;
    window.Progress1->setMaximum(int(form.Table1.count()));
    window.Progress1->setValue(0);
    form.session().setRunning(true);
    window.show();
    QApplication::processEvents();   // the window is on the screen before the pass begins
    bench::Stopwatch clock;
    const int64_t runsBefore = form.Pump.runs();
    const int64_t nsBefore = form.Pump.loopNanoseconds();
    EventPump every(0);
    LogTable::Scanner scan = form.Table1.scan(1u << fDomain);
    int done = 0;
    while (form.Running() && scan.next()) {
        ++hits[std::string(scan.field(fDomain))];
        window.Progress1->setValue(++done);
        switch (mode) {
        case Mode::None: break;
        case Mode::Pump: form.processEvents(); break;
        case Mode::Every: every.process(); break;
        }
    }
    window.hide();
    const double seconds = clock.seconds();
    if (mode == Mode::Every)
        return {seconds, every.runs(), every.loopNanoseconds() / 1e9};
    return {seconds, form.Pump.runs() - runsBefore, (form.Pump.loopNanoseconds() - nsBefore) / 1e9};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int64_t records = argc > 1 ? std::atoll(argv[1]) : 1000000;
    QApplication app(argc, argv);

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vantrel-pump-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "big.dbf").string();
    if (!LogTable::create(path))
        return 1;
    {
        LogTable table;
        table.openPath(path);
        Record r;
        for (int64_t i = 1; i <= records; ++i) {
            r[fDomain] = "host" + std::to_string(i % 5000) + ".example.com";
            r[fCode] = "200";
            table.append(r);
        }
    }

    {
        ProgramWindows windows;
        TForm1 &form = *windows.Form1;
        form.show();
        form.openLogTable(path);
        QApplication::processEvents();

        // A first pass warms the table's pages; then three rounds of the three ways in turn, the best
        // of each kept (the passes are long enough for the machine's other work to show).
        pass(form, *windows.ProgressWindow, Mode::None);
        Result own{1e9, 0, 0}, pumped{1e9, 0, 0}, every{1e9, 0, 0};
        for (int round = 0; round < 3; ++round) {
            for (auto [mode, best] : {std::pair{Mode::None, &own}, std::pair{Mode::Pump, &pumped},
                                      std::pair{Mode::Every, &every}}) {
                const Result r = pass(form, *windows.ProgressWindow, mode);
                if (r.seconds < best->seconds)
                    *best = r;
            }
        }
        std::printf("pass over %lld records (best of three)\n", static_cast<long long>(records));
        const auto line = [](const char *what, const Result &r) {
            std::printf("  %-34s %.3f s; event loop ran %8lld times, %.3f s in it (%.1f %% of the pass)\n", what,
                        r.seconds, static_cast<long long>(r.loops), r.inLoop, 100 * r.inLoop / r.seconds);
        };
        line("own work only (no processing):", own);
        line("rate-limited pump of the window:", pumped);
        line("processing on every record:", every);

        // The import through the main window: the GUI's turn is asked for every tenth record.
        const std::string log = (dir / "access.log").string();
        {
            std::FILE *out = std::fopen(log.c_str(), "wb");
            if (!out)
                return 1;
            for (int64_t i = 1; i <= records; ++i)
                std::fprintf(out,
                             "host%lld.example.com - - [10/Mar/2024:13:55:36 -0700] \"GET /docs/p%lld.html HTTP/1.0\" "
                             "200 %lld\n",
                             static_cast<long long>(i % 5000), static_cast<long long>(i % 700),
                             static_cast<long long>(i % 90000));
            std::fclose(out);
        }
        std::printf("import of %lld lines into a new table\n", static_cast<long long>(records));
        for (int interval : {form.Pump.intervalMs(), 0}) {
            form.Table1.close();
            std::filesystem::remove(dir / "import.dbf");
            form.Pump.setIntervalMs(interval);
            const int64_t runs = form.Pump.runs();
            const int64_t ns = form.Pump.loopNanoseconds();
            bench::Stopwatch clock;
            form.ImportCLOGFile(log, (dir / "import.dbf").string());
            const double seconds = clock.seconds();
            const double inLoop = (form.Pump.loopNanoseconds() - ns) / 1e9;
            std::printf("  pump interval %2d ms:  %.3f s; event loop ran %7lld times, %.3f s in it (%.1f %%)\n",
                        interval, seconds, static_cast<long long>(form.Pump.runs() - runs), inLoop,
                        100 * inLoop / seconds);
        }
        form.hide();
    }
    std::filesystem::remove_all(dir);
    return 0;
}
