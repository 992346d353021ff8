// The update of a remote log as the user runs it: the main window's "Update Selected Log Database From
// Log File" button, offscreen, in a temporary home, against the FTP server of the FTP tests on a free
// port of 127.0.0.1. The log's definition asks for everything: the table replaced by a new one, the CLOG
// file deleted on the server, the automatic report of the eight benchmark queries, and its upload with
// every chart image into a directory of the same server.
//
//   update_e2e [--lines N] [--clog FILE] [--pauses MS] [--stacks MS]
//
// --lines N: the log is make-clog --lines N (default 1,000,000); --clog FILE: that file instead.
// --pauses MS: every pause of the event loop longer than MS is printed with the step it began in.
// --stacks MS: once the event loop has not run for MS, and every MS after that, the stack of the GUI
// thread is written to standard error (addresses: addr2line -f -C -e update_e2e 0xOFFSET names them).
//
// A first update of the first quarter of the log's lines warms the program up and gives the peak memory
// of a smaller table; then the whole log. For each: the seconds of every step (download, import, scan,
// finishing, page, upload), of the work between them, of the whole, the longest pause of the event loop
// (the longest gap between the ticks of a 1 ms timer) and the peak memory so far. What the update left
// is checked: the table's records, the server's copy gone, the uploaded page and images equal to the
// written ones, no message shown.
//
// On the development machine (Release, offscreen, 1,000,000 lines, load average 2-5): download
// 0.15-0.22 s, import 0.82-1.0 s, scan 0.12-0.14 s (fifteen counting threads), finishing 0.13-0.15 s,
// page 0.02-0.03 s, upload 0.02-0.03 s, whole 1.45-1.60 s; longest pause 45-55 ms; peak memory 91-94 MiB
// (75-78 MiB after the first quarter, 105 MiB for 2,000,000 lines: the counting threads' grids grow with
// the distinct values of the log). Under a load average of 20 and more the creation of the new table and
// the import's commits (their fdatasync) can pause the loop for over 100 ms, and an upload now and then
// waits a whole second between the server's passive-mode reply and the client's STOR.
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <execinfo.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "analysis/QueriesFile.h"
#include "analysis/QueryObject.h"
#include "analysis/ReportsFile.h"
#include "base/Messages.h"
#include "logs/FtpClient.h"
#include "logs/LogObject.h"
#include "logs/LogTable.h"
#include "logs/ui/ImportProgress.h"
#include "logs/ui/ProgressWindow.h"
#include "logs/ui/TransferProgressWindow.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Program.h"
#include "support/BenchQueries.h"
#include "support/BenchSupport.h"
#include "tests/logs/ScriptServer.h"

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

constexpr const char *kReportName = "Bench";
constexpr const char *kUploadDirectory = "pub/";
constexpr const char *kUser = "writer";   // an account of the test server that may write and delete
constexpr const char *kPassword = "writer-pw";

// The parts of an update, in their order.
enum Step { Download, Open, Import, Delete, Scan, Finishing, Page, LogOff, Upload, StepCount };
constexpr std::array<const char *, StepCount> kStepNames = {
    "download", "opening the table", "import", "delete and filter", "scan", "finishing", "page", "log-off", "upload"};
// The steps the figures are asked for; the others are the work between them.
constexpr std::array<bool, StepCount> kMainStep = {true, false, true, false, true, true, true, false, true};

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string readAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Messages are recorded, never shown: every one of them is a failure of the benchmark.
class Messages final : public MessageSink {
public:
    void showMessage(const std::string &text) override { texts.push_back(text); }
    bool ask(const std::string &question) override
    {
        texts.push_back(question);
        return true;
    }
    std::vector<std::string> texts;
};

// The time of the last turn of the event loop, for the stack sampler.
std::atomic<double> lastTurn{0};

void writeStack(int)
{
    void *frames[64];
    const int n = backtrace(frames, 64);
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
    const char end[] = "--\n";
    (void)!write(STDERR_FILENO, end, sizeof end - 1);
}

// Writes the GUI thread's stack when the event loop has not run for a while.
class StackSampler {
public:
    explicit StackSampler(double ms) : ms_(ms), gui_(pthread_self())
    {
        if (ms_ <= 0)
            return;
        void *frames[1];
        backtrace(frames, 1);  // loads what backtrace needs before the first signal
        std::signal(SIGUSR2, writeStack);
        thread_ = std::thread([this] {
            double sampled = 0;
            while (!stop_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                const double turn = lastTurn.load();
                const double t = now();
                if (turn > 0 && t - std::max(turn, sampled) > ms_ / 1000) {
                    std::fprintf(stderr, "-- stack %.0f ms into a pause\n", (t - turn) * 1000);
                    sampled = t;
                    pthread_kill(gui_, SIGUSR2);
                }
            }
        });
    }
    ~StackSampler()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    StackSampler(const StackSampler &) = delete;
    StackSampler &operator=(const StackSampler &) = delete;

private:
    double ms_;
    pthread_t gui_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Follows one update through what its windows show: the transfer window shown for the download, the
// deletion and the upload, the import's progress window, the report's progress window with its bar and
// its status line; and a 1 ms timer whose ticks show how long the event loop went without running.
class Timeline : public QObject {
public:
    Timeline(ProgramWindows &windows, double pausesOver) : windows_(windows), pausesOver_(pausesOver)
    {
        TForm1 &form = *windows.Form1;
        for (QWidget *w : std::initializer_list<QWidget *>{windows.TransferProgressWindow, windows.ImportProgress,
                                                           windows.ProgressWindow})
            w->installEventFilter(this);
        // The status line of the report's progress window: "% Completed" begins the page.
        label_ = form.Output.setProgressLabel;
        pump_ = form.Output.processMessages;
        form.Output.setProgressLabel = [this, label = label_](const std::string &text) {
            if (label)
                label(text);
            if (step_ == Scan)
                enter(Finishing);  // no status line is shown during the scan
            if (text == "% Completed")
                enter(Page);
        };
        // The scan asks the GUI for its turn after every record: its last request ends the scan.
        form.Output.processMessages = [this, pump = pump_] {
            if (pump)
                pump();
            if (step_ == Scan && ++scanned_ >= toScan_)
                enter(Finishing);
        };
        tick_.setTimerType(Qt::PreciseTimer);
        tick_.setInterval(1);
        connect(&tick_, &QTimer::timeout, this, [this] { ticked(); });
    }
    ~Timeline() override
    {
        windows_.Form1->Output.setProgressLabel = label_;
        windows_.Form1->Output.processMessages = pump_;
    }
    Timeline(const Timeline &) = delete;
    Timeline &operator=(const Timeline &) = delete;

    void start()
    {
        begin_ = now();
        at_.fill(-1);
        longest_.fill(0);
        memory_.fill(0);
        longestPause_ = 0;
        step_ = tickStep_ = Download;
        enter(Download);
        lastTick_ = now();
        lastTurn = lastTick_;
        tick_.start();
    }
    void stop()
    {
        ticked();
        tick_.stop();
        lastTurn = 0;
        end_ = now();
    }

    double seconds(int step) const
    {
        if (at_[size_t(step)] < 0)
            return 0;
        double next = end_;
        for (int s = step + 1; s < StepCount; ++s)
            if (at_[size_t(s)] >= 0) {
                next = at_[size_t(s)];
                break;
            }
        return next - at_[size_t(step)];
    }
    bool reached(int step) const { return at_[size_t(step)] >= 0; }
    double whole() const { return end_ - begin_; }
    double longestPause(int step) const { return longest_[size_t(step)]; }
    double memory(int step) const { return memory_[size_t(step)]; }
    double longestPause() const { return longestPause_; }
    int longestPauseStep() const { return longestPauseStep_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool shown = event->type() == QEvent::Show;
        if (!shown && event->type() != QEvent::Hide)
            return false;
        if (watched == windows_.TransferProgressWindow) {
            const QString kind = windows_.TransferProgressWindow->TransferLabel->text();
            const QString status = windows_.TransferProgressWindow->StatusLabel->text();
            if (!shown && step_ == Download)
                enter(Open);
            else if (shown && status == QStringLiteral("Deleting:"))
                enter(Delete);
            else if (shown && kind == QStringLiteral("Uploading") && step_ < Upload)
                enter(Upload);
        } else if (watched == windows_.ImportProgress) {
            enter(shown ? Import : Delete);
        } else if (watched == windows_.ProgressWindow) {
            if (shown) {
                toScan_ = windows_.Form1->Table1.count();
                scanned_ = 0;
                enter(Scan);
            } else {
                enter(LogOff);
            }
        }
        return false;
    }

private:
    void enter(Step step)
    {
        if (step < step_ && at_[size_t(step)] >= 0)
            return;  // a step is entered once
        // What the step begins with counts for the one before too: a step may have no tick of its own.
        const double memory = bench::memoryMiB();
        memory_[size_t(step_)] = std::max(memory_[size_t(step_)], memory);
        step_ = step;
        memory_[size_t(step_)] = std::max(memory_[size_t(step_)], memory);
        if (at_[size_t(step)] < 0)
            at_[size_t(step)] = now();
    }

    void ticked()
    {
        const double t = now();
        const double pause = t - lastTick_;
        lastTick_ = t;
        lastTurn = t;
        double &memory = memory_[size_t(step_)];
        memory = std::max(memory, bench::memoryMiB());
        double &longest = longest_[size_t(tickStep_)];
        longest = std::max(longest, pause);
        if (pause > longestPause_) {
            longestPause_ = pause;
            longestPauseStep_ = tickStep_;
        }
        if (pausesOver_ > 0 && pause * 1000 > pausesOver_)
            std::printf("    pause %4.0f ms from %.3f s, in %s%s%s\n", pause * 1000, t - pause - begin_,
                        kStepNames[size_t(tickStep_)], tickStep_ == step_ ? "" : " until ",
                        tickStep_ == step_ ? "" : kStepNames[size_t(step_)]);
        tickStep_ = step_;
    }

    ProgramWindows &windows_;
    double pausesOver_;
    std::function<void(const std::string &)> label_;
    std::function<void()> pump_;
    QTimer tick_;
    Step step_ = Download;
    Step tickStep_ = Download;  // the step of the last tick: a pause is counted where it began
    std::array<double, StepCount> at_{};
    std::array<double, StepCount> longest_{};
    std::array<double, StepCount> memory_{};  // the most memory seen at a tick of the step
    double begin_ = 0, end_ = 0, lastTick_ = 0;
    double longestPause_ = 0;
    int longestPauseStep_ = Download;
    int64_t toScan_ = 0, scanned_ = 0;
};

// The offscreen platform says that it cannot raise or size a window each time one is brought up: not
// news for a benchmark.
QtMessageHandler platformMessages = nullptr;

void quietPlatform(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (!text.startsWith(QStringLiteral("This plugin does not support")) && platformMessages)
        platformMessages(type, context, text);
}

int64_t linesOf(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    int64_t n = 0;
    std::array<char, 1 << 16> buffer;
    while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0)
        n += std::count(buffer.data(), buffer.data() + in.gcount(), '\n');
    return n;
}

// The first lines of a CLOG file as a file of its own.
void writeHead(const fs::path &from, const fs::path &to, int64_t lines)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    std::string line;
    for (int64_t i = 0; i < lines && std::getline(in, line); ++i)
        out << line << '\n';
}

// The queries and the report as the program keeps them in its home, read by the start-up.
void writeDefinitions(const fs::path &home)
{
    QueryList queries;
    std::vector<std::string> names;
    for (const TQueryRecord &q : bench::eightQueries()) {
        queries.add(std::make_unique<TQueryObject>(q));
        names.push_back(q.Name);
    }
    writeQueriesFile((home / "Queries.dat").string(), queries);
    fs::create_directories(home / "reports");
    writeQueryListFile(queryListPath(home.string(), kReportName), names);
    writeReportSetFile((home / "stats.set").string(), {kReportName});
}

// One update of the log at clog through the main window; false (with the reason) when it did not do
// everything it was asked.
bool update(ProgramWindows &windows, Timeline &timeline, const fs::path &clog, const fs::path &serverRoot,
            const fs::path &home, int64_t lines, const char *label)
{
    TForm1 &form = *windows.Form1;
    fs::copy_file(clog, serverRoot / "access.clog", fs::copy_options::overwrite_existing);
    Messages messages;
    MessageSink *previous = setMessageSink(&messages);

    timeline.start();
    form.UpdateLog->click();
    timeline.stop();
    setMessageSink(previous);

    std::printf("%s: %lld lines, %.1f MB\n", label, static_cast<long long>(lines),
                double(fs::file_size(clog)) / 1e6);
    double main = 0;
    for (int s = 0; s < StepCount; ++s)
        if (kMainStep[size_t(s)]) {
            main += timeline.seconds(s);
            std::printf("  %-10s %7.3f s   longest pause %4.0f ms   memory up to %5.1f MiB\n", kStepNames[size_t(s)],
                        timeline.seconds(s), timeline.longestPause(s) * 1000, timeline.memory(s));
        }
    std::printf("  between    %7.3f s   (", timeline.whole() - main);
    const char *sep = "";
    for (int s = 0; s < StepCount; ++s)
        if (!kMainStep[size_t(s)]) {
            std::printf("%s%s %.3f s, pause %.0f ms", sep, kStepNames[size_t(s)], timeline.seconds(s),
                        timeline.longestPause(s) * 1000);
            sep = "; ";
        }
    std::printf(")\n");
    std::printf("  whole      %7.3f s   (target 2.5 s)\n", timeline.whole());
    std::printf("  longest pause of the event loop %.0f ms, in %s (target 100 ms)\n", timeline.longestPause() * 1000,
                kStepNames[size_t(timeline.longestPauseStep())]);
    std::printf("  peak memory %.1f MiB (target 100 MiB)\n", bench::peakMemoryMiB());

    std::vector<std::string> wrong;
    for (const std::string &text : messages.texts)
        wrong.push_back("message: " + text);
    for (int s = 0; s < StepCount; ++s)
        if (!timeline.reached(s))
            wrong.push_back(std::string("no ") + kStepNames[size_t(s)] + " seen");
    if (!form.Table1.isOpen() || form.Table1.recCount() != lines)
        wrong.push_back("the table holds " + std::to_string(form.Table1.isOpen() ? form.Table1.recCount() : -1)
                        + " records");
    if (fs::exists(serverRoot / "access.clog"))
        wrong.push_back("the log is still on the server");
    const fs::path page = home / kReportName / (std::string(kReportName) + ".htm");
    if (!fs::exists(page) || readAll(page) != readAll(serverRoot / kUploadDirectory / page.filename()))
        wrong.push_back("the uploaded page is not the written one");
    if (form.FilesUsedLB.empty())
        wrong.push_back("no chart image was written");
    for (const std::string &file : form.FilesUsedLB.entries())
        if (readAll(file) != readAll(serverRoot / kUploadDirectory / fs::path(file).filename()))
            wrong.push_back("the uploaded " + fs::path(file).filename().string() + " is not the written one");
    for (const std::string &w : wrong)
        std::printf("  WRONG: %s\n", w.c_str());
    return wrong.empty();
}

} // namespace

int main(int argc, char **argv)
{
    int64_t lines = 1000000;
    std::string clogArg;
    double pausesOver = 0, stacksAfter = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--lines") == 0 && i + 1 < argc)
            lines = std::atoll(argv[++i]);
        else if (std::strcmp(argv[i], "--clog") == 0 && i + 1 < argc)
            clogArg = argv[++i];
        else if (std::strcmp(argv[i], "--pauses") == 0 && i + 1 < argc)
            pausesOver = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--stacks") == 0 && i + 1 < argc)
            stacksAfter = std::atof(argv[++i]);
        else {
            std::fprintf(stderr, "usage: update_e2e [--lines N] [--clog FILE] [--pauses MS] [--stacks MS]\n");
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const fs::path root = fs::temp_directory_path() / ("vantrel-update-e2e-" + std::to_string(getpid()));
    const fs::path home = root / "home", serverRoot = root / "server";
    fs::create_directories(home);
    fs::create_directories(root / "config");
    fs::create_directories(serverRoot / kUploadDirectory);
    qputenv("XDG_CONFIG_HOME", QByteArray((root / "config").c_str()));
    const std::string origin = fs::current_path().string();
    fs::current_path(home);
    VantrelApplication app(argc, argv);
    platformMessages = qInstallMessageHandler(quietPlatform);

    QProcess server;
    int status = 0;
    try {
        fs::path clog;
        if (clogArg.empty()) {
            clog = root / "access.clog";
            // The generator beside the checkout (../shared/tools), else the one on the path.
            const fs::path beside = fs::path(__FILE__).parent_path().parent_path().parent_path() / "shared/tools/make-clog";
            const std::string generator = fs::exists(beside) ? "'" + beside.string() + "'" : "make-clog";
            const std::string command = generator + " --lines " + std::to_string(lines) + " > '" + clog.string() + "'";
            if (std::system(command.c_str()) != 0)
                throw std::runtime_error("make-clog failed");
        } else {
            clog = fs::absolute(fs::path(origin) / clogArg);
            lines = linesOf(clog);
        }
        const fs::path quarter = root / "quarter.clog";
        writeHead(clog, quarter, lines / 4);

        const std::string script =
            (fs::path(__FILE__).parent_path().parent_path() / "tests/logs/ftp/ftp_server.py").string();
        const int port = test::startScriptServer(server, script, {"--root", QString::fromStdString(serverRoot.string())},
                                                 "the FTP server (python3-pyftpdlib)");
        const std::string host = "127.0.0.1:" + std::to_string(port);

        writeDefinitions(home);
        ProgramWindows windows;
        TForm1 &form = *windows.Form1;
        form.show();
        QApplication::processEvents();

        // The log as the Log File Setup dialog leaves it, passwords in memory.
        TLogRecord r;
        r.LogName = "Site";
        r.FileIsRemote = true;
        r.RemoteServer = host;
        r.RemoteFilePath = "access.clog";
        r.RemoteUserName = kUser;
        r.RemotePassword = kPassword;
        r.DatabaseFile = (home / "site.dbf").string();
        r.ClearDatabase = true;
        r.DeleteCLOGAfterImport = true;
        r.AutoRunReport = true;
        r.AutoReportName = kReportName;
        r.AutoUpload = true;
        r.UploadServer = host;
        r.UploadUserName = kUser;
        r.UploadPassword = kPassword;
        r.UploadDirectory = kUploadDirectory;
        form.LogFiles().logs().append(std::make_unique<TLogObject>(r));
        form.showLogList();
        form.LogFiles().LogLBClick(0);
        form.showLogList();

        std::printf("update of a remote log from %s: Clear, Delete, the report \"%s\" of %zu queries, its upload "
                    "into %s; load average %s\n",
                    host.c_str(), kReportName, bench::eightQueries().size(), kUploadDirectory, bench::loadAverage().c_str());
        Timeline timeline(windows, pausesOver);
        const StackSampler sampler(stacksAfter);
        bool ok = update(windows, timeline, quarter, serverRoot, home, lines / 4, "first quarter of the log");
        ok = update(windows, timeline, clog, serverRoot, home, lines, "the whole log") && ok;
        std::printf("load average %s\n", bench::loadAverage().c_str());
        status = ok ? 0 : 1;
        form.Table1.close();
        form.hide();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "update_e2e: %s\n", e.what());
        status = 1;
    }
    server.kill();
    server.waitForFinished(5000);
    fs::current_path(origin);
    fs::remove_all(root);
    return status;
}
