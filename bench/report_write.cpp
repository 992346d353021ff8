// Writes the eight-query report of the report output fixture for a log table and prints where the time
// goes: the pass over the table (preparing and counting), finishing the grids (sorting, totals), the
// HTML (page text and page file) and the charts (drawing and writing the JPEG files).
//
//   report_write TABLE OUTDIR               the report of the table at TABLE, written into OUTDIR
//   report_write TABLE OUTDIR --clog FILE   first imports the CLOG file FILE into a new table at TABLE
//
// The output must not cost more than the pass: the last line says whether it does.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QGuiApplication>

#include "analysis/ReportWriter.h"
#include "logs/ClogImport.h"
#include "logs/LogTable.h"
#include "support/BenchSupport.h"
#include "tests/analysis/fixtures/report/EightQueryReport.h"

using namespace vantrel;

int main(int argc, char **argv)
{
    if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--clog") == 0)) {
        std::fprintf(stderr, "usage: report_write TABLE OUTDIR [--clog FILE]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::string tablePath = argv[1];
    const std::string outDir = argv[2];
    try {
        LogTable table;
        if (argc == 5) {
            bench::Stopwatch watch;
            std::remove(tablePath.c_str());
            ImportCLOGFile(table, argv[4], tablePath);
            std::printf("import      %8.3f s  (%lld records)\n", watch.seconds(), (long long)table.recCount());
            table.close();
        }
        table.openPath(tablePath);
        QDir().mkpath(QString::fromLocal8Bit(outDir.c_str()));

        std::vector<std::unique_ptr<TQueryObject>> copies;
        std::vector<TQueryObject *> list;
        for (const TQueryRecord &r : test::eightQueryReport())
            list.push_back(copies.emplace_back(std::make_unique<TQueryObject>(r)).get());

        ReportOutput output;
        ReportRunTimes times;
        ReportRunSettings settings;
        settings.reportName = "Eight Queries";
        settings.outDir = outDir;
        settings.times = &times;
        table.setFastRead(true);
        bench::Stopwatch total;
        writeReportRun(output, table, list, settings);
        const double all = total.seconds();

        std::printf("records     %8lld\n", (long long)table.count());
        std::printf("pass        %8.3f s\n", times.scan);
        std::printf("sort        %8.3f s\n", times.sort);
        std::printf("html        %8.3f s\n", times.html);
        std::printf("charts      %8.3f s  (%zu files)\n", times.charts, output.FilesUsedLB.size());
        std::printf("total       %8.3f s  peak memory %.0f MiB\n", all, bench::peakMemoryMiB());
        const double outputCost = times.html + times.charts;
        std::printf("output %s the pass (%.3f s against %.3f s)\n",
                    outputCost <= times.scan ? "costs no more than" : "COSTS MORE THAN", outputCost, times.scan);
        std::printf("page        %s\n", output.LastReportFile.c_str());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "report_write: %s\n", e.what());
        return 1;
    }
    return 0;
}
