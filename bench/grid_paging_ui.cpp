// Pages through the log table view on a large table: opens a table of N records (default 1,000,000;
// argument 1 gives another N), sets a global filter from the Filter page, and pages through the grid
// with Page Down, jumps with the scroll bar and the navigator. Prints the time of each step and how
// many records the grid read.
//
//   build/release/bench/grid_paging_ui [records]
//
// On the development machine (Release, offscreen, 655 x 486 window), 1,000,000 records, filter
// Code Is 200 (500,000 pass):
//   open, size columns, first paint 0.03 s; set the filter and repaint 0.20 s;
//   Page Down 3.5 ms a page; random scroll-bar jump 5.7 ms; navigator Last/First 6.2 ms a move;
//   206,856 records read by the grid for 2,000 pages, 500 jumps and 200 moves.
// 10,000,000 records (5,000,000 pass): open 0.11 s; filter 1.3 s; Page Down 3.4 ms; jump 6.6 ms;
//   Last/First 5.0 ms; the same 206,856 records read: moving never depends on the table's size.
#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "logs/LogTable.h"
#include "shell/ui/DBNavigator.h"
#include "shell/ui/LogTableModel.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Program.h"
#include "support/BenchSupport.h"

using namespace vantrel;

namespace {

void fill(const std::string &path, int64_t records)
{
    if (!LogTable::create(path)) {
        std::fprintf(stderr, "cannot create %s\n", path.c_str());
        std::exit(1);
    }
    LogTable table;
    table.openPath(path);
    const char *codes[] = {"200", "200", "304", "404"};
    Record r;
    for (int64_t i = 1; i <= records; ++i) {
        r[fDomain] = "host" + std::to_string(i % 5000) + ".example.com";
        r[fDate] = "03/" + std::to_string(10 + i % 18) + "/24";
        r[fTime] = "12:00:00 -0700";
        r[fCommand] = "GET";
        r[fDirectory] = "/docs/";
        r[fFile] = "page" + std::to_string(i % 700) + ".html";
        r[fProtocol] = "HTTP/1.0";
        r[fCode] = codes[i % 4];
        r[fBytes] = std::to_string(i % 90000);
        table.append(r);
    }
    table.close();
}

void settle()
{
    QApplication::processEvents();
    QApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int64_t records = argc > 1 ? std::atoll(argv[1]) : 1000000;
    QApplication app(argc, argv);

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vantrel-grid-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "big.dbf").string();

    bench::Stopwatch clock;
    fill(path, records);
    std::printf("fill %lld records: %.2f s\n", static_cast<long long>(records), clock.seconds());

    {
        ProgramWindows windows;
        TForm1 &form = *windows.Form1;
        form.resize(655, 486);
        form.PageControl1->setCurrentWidget(form.TabSheet4);
        form.show();
        settle();

        clock.restart();
        form.openLogTable(path);
        settle();
        std::printf("open, size columns, first paint: %.3f s\n", clock.seconds());

        // Code Is 200: half the records pass.
        form.FieldFilterCheckBox1->setChecked(true);
        form.FieldCombo1->setCurrentText("Code");
        form.OperatorCombo1->setCurrentText("Is");
        form.TextEdit1->setText("200");
        clock.restart();
        form.ActivateFilteringButton->click();
        settle();
        std::printf("set filter (%lld of %lld pass), repaint: %.3f s\n", static_cast<long long>(form.Table1.count()),
                    static_cast<long long>(form.Table1.recCount()), clock.seconds());

        QTableView *grid = form.DBGrid1;
        grid->setFocus();
        form.DBNavigator1->button(TDBNavigator::nbFirst)->click();
        settle();
        const int64_t readBefore = form.DataSource1->recordsRead();
        const int pages = 2000;
        clock.restart();
        for (int i = 0; i < pages; ++i) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(grid, &down);
            settle();
        }
        const double paging = clock.seconds();
        std::printf("%d x Page Down: %.3f s (%.3f ms a page), now %s\n", pages, paging, 1000 * paging / pages,
                    form.TotalRecNumLabel->text().toLatin1().constData());

        std::mt19937 random(7);
        QScrollBar *bar = grid->verticalScrollBar();
        const int jumps = 500;
        clock.restart();
        for (int i = 0; i < jumps; ++i) {
            bar->setValue(std::uniform_int_distribution<int>(0, bar->maximum())(random));
            settle();
        }
        const double jumping = clock.seconds();
        std::printf("%d random scroll-bar jumps: %.3f s (%.3f ms a jump)\n", jumps, jumping, 1000 * jumping / jumps);

        clock.restart();
        for (int i = 0; i < 100; ++i) {
            form.DBNavigator1->button(TDBNavigator::nbLast)->click();
            settle();
            form.DBNavigator1->button(TDBNavigator::nbFirst)->click();
            settle();
        }
        std::printf("100 x (Last, First) on the navigator: %.3f s (%.3f ms a move)\n", clock.seconds(),
                    1000 * clock.seconds() / 200);
        std::printf("records read by the grid while moving: %lld\n",
                    static_cast<long long>(form.DataSource1->recordsRead() - readBefore));
        std::printf("peak memory: %.0f MiB\n", bench::peakMemoryMiB());
        form.hide();
    }
    std::filesystem::remove_all(dir);
    return 0;
}
