// What letting the GUI process its messages costs a pass over the log table: one pass of N records
// (default 1,000,000) that counts the hits per client host, moves the progress window's bar and asks for
// the messages to be processed after every record, as the passes do. Run three ways: without asking
// (the pass's own work), asking with the rate-limited pump of the main window, and processing the
// messages on every request.
//
//   build/release/bench/progress_events_ui [records]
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
    form.Running = true;
    window.show();
    QApplication::processEvents();   // the window is on the screen before the pass begins
    bench::Stopwatch clock;
    const int64_t runsBefore = form.Pump.runs();
    const int64_t nsBefore = form.Pump.loopNanoseconds();
    EventPump every(0);
    LogTable::Scanner scan = form.Table1.scan(1u << fDomain);
    int done = 0;
    while (form.Running && scan.next()) {
        ++hits[std::string(scan.field(fDomain))];
        window.Progress1->setValue(++done);
        switch (mode) {
        case Mode::None: break;
        case Mode::Pump: form.ProcessMessages(); break;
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

        // A first pass warms the table's pages; then the best of three of each way.
        pass(form, *windows.ProgressWindow, Mode::None);
        const auto best = [&](Mode mode) {
            Result result = pass(form, *windows.ProgressWindow, mode);
            for (int i = 0; i < 2; ++i)
                if (Result again = pass(form, *windows.ProgressWindow, mode); again.seconds < result.seconds)
                    result = again;
            return result;
        };
        const Result own = best(Mode::None);
        const Result pumped = best(Mode::Pump);
        const Result every = best(Mode::Every);
        std::printf("pass over %lld records\n", static_cast<long long>(records));
        const auto line = [](const char *what, const Result &r) {
            std::printf("  %-34s %.3f s; event loop ran %8lld times, %.3f s in it (%.1f %% of the pass)\n", what,
                        r.seconds, static_cast<long long>(r.loops), r.inLoop, 100 * r.inLoop / r.seconds);
        };
        line("own work only (no processing):", own);
        line("rate-limited pump of the window:", pumped);
        line("processing on every record:", every);
        form.hide();
    }
    std::filesystem::remove_all(dir);
    return 0;
}
