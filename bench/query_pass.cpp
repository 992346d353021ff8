// One report pass of eight typical queries over a log table, and the finishing of their grids.
//
//   make-clog --lines 1000000 > big.log
//   query_pass --import big.log TABLE    imports the log into a new TABLE first
//   query_pass TABLE                     then any number of passes over it
//   query_pass --only "File top 20" TABLE   the pass of one of the eight queries alone
//   query_pass --repeat 6 TABLE          the eight queries listed six times over (48 queries)
//   query_pass --threads 1 TABLE         at most that many counting threads (1: the calling thread alone)
//
// Prints (best of three rounds) the seconds of a bare scan of the same fields, of the pass, of the finishing, the cost per
// record, the threads that counted, the processor seconds of the pass, the load average and the peak memory.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "analysis/QueryEngine.h"
#include "analysis/QueryGrid.h"
#include "analysis/ReportPass.h"
#include "logs/ClogImport.h"
#include "logs/LogTable.h"
#include "support/BenchQueries.h"
#include "support/BenchSupport.h"

using namespace vantrel;

int main(int argc, char **argv)
{
    std::string path;
    std::string clog, only;
    int repeat = 1, threads = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--import") == 0 && i + 1 < argc)
            clog = argv[++i];
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = argv[++i];
        else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc)
            threads = std::max(0, std::atoi(argv[++i]));
        else
            path = argv[i];
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: query_pass [--import CLOG] [--only QUERY] [--repeat N] [--threads N] TABLE\n");
        return 2;
    }
    try {
        LogTable table;
        if (!clog.empty()) {
            bench::Stopwatch importTime;
            ImportCLOGFile(table, clog, path);
            if (!table.isOpen())
                throw std::runtime_error("cannot create " + path);
            std::printf("import             %.3f s\n", importTime.seconds());
        } else {
            table.openPath(path);
        }
        table.setFastRead(true);

        std::vector<std::unique_ptr<TQueryObject>> owned;
        for (int copy = 0; copy < repeat; ++copy)
            for (const TQueryRecord &r : bench::eightQueries())
                if (only.empty() || r.Name == only)
                    owned.push_back(std::make_unique<TQueryObject>(r));
        std::vector<TQueryObject *> list;
        for (auto &q : owned)
            list.push_back(q.get());
        ReportPass pass(list);
        pass.setThreads(threads);
        // The machine is shared: every figure is the best of a few rounds.
        constexpr int kRounds = 3;
        double scanSeconds = 1e9, passSeconds = 1e9, finishSeconds = 1e9, passCpu = 1e9;
        int64_t n = 0;
        size_t bytes = 0;
        for (int round = 0; round < kRounds; ++round) {
            pass.prepare();
            // The table's own share: a scan reading the same fields and nothing else.
            bench::Stopwatch sw;
            n = 0;
            bytes = 0;
            {
                const uint32_t mask = pass.fieldMask();
                LogTable::Scanner s = table.scan(mask);
                while (s.next()) {
                    ++n;
                    for (int f = 0; f < kFieldCount; ++f)
                        if (mask & (1u << f))
                            bytes += s.field(f).size();
                }
            }
            scanSeconds = std::min(scanSeconds, sw.seconds());
            sw.restart();
            const double cpu = bench::processorSeconds();
            pass.scan(table);
            passSeconds = std::min(passSeconds, sw.seconds());
            passCpu = std::min(passCpu, bench::processorSeconds() - cpu);
            sw.restart();
            pass.finishAll();
            finishSeconds = std::min(finishSeconds, sw.seconds());
        }

        std::printf("records            %lld (%zu bytes of fields read)\n", static_cast<long long>(pass.recordsCounted()), bytes);
        std::printf("bare scan          %.3f s\n", scanSeconds);
        std::printf("pass (%zu queries)   %.3f s\n", list.size(), passSeconds);
        std::printf("finishing          %.3f s\n", finishSeconds);
        std::printf("pass + finishing   %.3f s\n", passSeconds + finishSeconds);
        if (n > 0) {
            std::printf("per record         %.0f ns pass (%.0f ns scan, %.0f ns counting of %zu queries)\n",
                        1e9 * passSeconds / double(n), 1e9 * scanSeconds / double(n),
                        1e9 * (passSeconds - scanSeconds) / double(n), list.size());
        }
        std::printf("counting threads   %d (%.3f processor seconds in the pass)\n", pass.threadsUsed(), passCpu);
        std::printf("load average       %s\n", bench::loadAverage().c_str());
        std::printf("peak memory        %.1f MiB\n", bench::peakMemoryMiB());
        for (const TQueryObject *q : repeat > 1 ? std::vector<TQueryObject *>(list.begin(), list.begin() + long(list.size()) / repeat) : list)
            std::printf("  %-18s %6d rows %4d columns, total %s\n", q->Query.Name.c_str(), q->aGrid->rowCount(),
                        q->aGrid->colCount(),
                        q->aGrid->cell(q->aGrid->colCount() - 1, q->aGrid->rowCount() - 1).c_str());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "query_pass: %s\n", e.what());
        return 1;
    }
    return 0;
}
