// One report pass of eight typical queries over a log table, and the finishing of their grids.
//
//   query_pass TABLE                 the table imported from make-clog --lines 1000000
//   query_pass --generate N TABLE    first fills a new TABLE with N synthetic records
//
// Prints the seconds of a bare scan of the same fields, of the pass, of the finishing, the cost per
// record and the peak memory.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "analysis/QueryEngine.h"
#include "analysis/QueryGrid.h"
#include "analysis/ReportPass.h"
#include "logs/Dates.h"
#include "logs/LogTable.h"
#include "support/BenchSupport.h"

using namespace vantrel;

namespace {

TQueryRecord query(const char *name, const char *first, const char *second, bool byCount)
{
    TQueryRecord r;
    r.Name = name;
    r.FirstBreakDown = first;
    r.SecondBreakDown = second;
    r.FirstSortByCount = r.SecondSortByCount = byCount ? 1 : 0;
    return r;
}

// Records shaped like make-clog's: a few thousand files with Zipf-like popularity, hosts of several
// top-level domains, dates forward over a year.
void generate(const std::string &path, int64_t n)
{
    if (!LogTable::create(path))
        throw std::runtime_error("cannot create " + path);
    LogTable table;
    table.openPath(path);
    std::mt19937_64 rng(1);
    const char *tlds[] = {"com", "net", "org", "edu", "de", "uk", "jp", "fr", "nl", "ca"};
    const char *dirs[] = {"/", "/images/", "/docs/", "/css/", "/js/", "/news/", "/shop/", "/blog/", "/api/v1/"};
    const char *codes[] = {"200", "200", "200", "200", "200", "304", "304", "404", "301", "500"};
    const char *days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    const int64_t start = toDateValue(CivilDate{2026, 1, 1});
    for (int64_t k = 0; k < n; ++k) {
        Record r;
        const uint64_t host = rng() % 20000;
        r[fDomain] = host % 3 ? "h" + std::to_string(host) + ".isp." + tlds[host % 10]
                              : std::to_string(host % 250) + "." + std::to_string(host % 199) + ".1.2";
        r[fUser] = "-";
        r[fPassword] = "-";
        const int64_t d = start + k * 365 / n;
        const CivilDate c = fromDateValue(d);
        r[fDate] = formatMdy(c);
        const int hour = int(rng() % 24);
        char t[32];
        std::snprintf(t, sizeof t, "%02d:%02d:%02d -0500", hour, int(rng() % 60), int(rng() % 60));
        r[fTime] = t;
        r[fCommand] = rng() % 10 ? "GET" : "POST";
        const double u = double(rng() % 1000000 + 1) / 1000000.0;
        const int file = int(3000.0 * u * u * u);
        r[fDirectory] = dirs[file % 9];
        r[fFile] = "page" + std::to_string(file) + ".html";
        r[fProtocol] = "HTTP/1.1";
        r[fCode] = codes[rng() % 10];
        r[fBytes] = rng() % 8 ? std::to_string(rng() % 50000) : "-";
        r[fDayOfWeek] = days[weekdaySunday0(c)];
        char m[8];
        std::snprintf(m, sizeof m, "%02d", c.month);
        r[fMonth] = m;
        r[fWeek] = std::to_string(weekNumber(c));
        r[fHour] = std::string(t, 2);
        r[fDomExt] = host % 3 ? tlds[host % 10] : "";
        table.append(r);
    }
    table.flush();
}

} // namespace

int main(int argc, char **argv)
{
    std::string path;
    int64_t generateCount = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--generate") == 0 && i + 1 < argc)
            generateCount = std::atoll(argv[++i]);
        else
            path = argv[i];
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: query_pass [--generate N] TABLE\n");
        return 2;
    }
    try {
        if (generateCount > 0)
            generate(path, generateCount);
        LogTable table;
        table.openPath(path);
        table.setFastRead(true);

        std::vector<std::unique_ptr<TQueryObject>> owned;
        TQueryRecord domain = query("Domain top 20", "Domain", "", true);
        TQueryRecord file = query("File top 20", "File", "", true);
        domain.FirstMaxTable = file.FirstMaxTable = 20;
        for (const TQueryRecord &r : {query("Date", "Date", "", false), query("Hour", "Hour", "", false), domain, file,
                                      query("Directory", "Directory", "", true), query("Code", "Code", "", true),
                                      query("DomExt", "DomExt", "", true),
                                      query("DayOfWeek by Hour", "DayOfWeek", "Hour", false)})
            owned.push_back(std::make_unique<TQueryObject>(r));
        std::vector<TQueryObject *> list;
        for (auto &q : owned)
            list.push_back(q.get());
        ReportPass pass(list);
        pass.prepare();

        // The table's own share: a scan reading the same fields and nothing else.
        bench::Stopwatch sw;
        int64_t n = 0;
        size_t bytes = 0;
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
        const double scanSeconds = sw.seconds();

        sw.restart();
        pass.scan(table);
        const double passSeconds = sw.seconds();
        sw.restart();
        pass.finishAll();
        const double finishSeconds = sw.seconds();

        std::printf("records            %lld (%zu bytes of fields read)\n", static_cast<long long>(pass.recordsCounted()), bytes);
        std::printf("bare scan          %.3f s\n", scanSeconds);
        std::printf("pass (8 queries)   %.3f s\n", passSeconds);
        std::printf("finishing          %.3f s\n", finishSeconds);
        std::printf("pass + finishing   %.3f s\n", passSeconds + finishSeconds);
        if (n > 0) {
            std::printf("per record         %.0f ns pass (%.0f ns scan, %.0f ns counting of 8 queries)\n",
                        1e9 * passSeconds / double(n), 1e9 * scanSeconds / double(n),
                        1e9 * (passSeconds - scanSeconds) / double(n));
        }
        std::printf("peak memory        %.1f MiB\n", bench::peakMemoryMiB());
        for (const TQueryObject *q : list)
            std::printf("  %-18s %6d rows %4d columns, total %s\n", q->Query.Name.c_str(), q->aGrid->rowCount(),
                        q->aGrid->colCount(),
                        q->aGrid->cell(q->aGrid->colCount() - 1, q->aGrid->rowCount() - 1).c_str());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "query_pass: %s\n", e.what());
        return 1;
    }
    return 0;
}
