// table_open TABLE [FILTER]: opens a log table, prints its record count and the seconds the open took,
// then sets a filter (by default a Code criterion and a date range, as the filter page writes them) and
// prints the seconds and the count under it, with the peak memory.
#include <cstdio>
#include <exception>
#include <string>

#include "logs/LogTable.h"
#include "support/BenchSupport.h"

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TABLE [FILTER]\n", argv[0]);
        return 2;
    }
    const std::string filter = argc > 2 ? argv[2]
                                        : "((upper(Code)==\"404\")) .AND. ((ctod(date) >= ctod(\"01/01/70\")) .AND. "
                                          "(ctod(date) <= ctod(\"12/31/69\")))";
    try {
        vantrel::LogTable table;
        vantrel::bench::Stopwatch watch;
        table.openPath(argv[1]);
        std::printf("open seconds    %.3f\n", watch.seconds());
        std::printf("records         %lld\n", (long long)table.recCount());
        watch.restart();
        table.setFilter(filter);
        std::printf("filter seconds  %.3f\n", watch.seconds());
        std::printf("under filter    %lld\n", (long long)table.count());
        watch.restart();
        vantrel::LogTable reopened;
        reopened.setFilter(filter);
        reopened.openPath(argv[1]);
        std::printf("filtered open   %.3f s, %lld records\n", watch.seconds(), (long long)reopened.count());
        std::printf("peak memory     %.1f MiB\n", vantrel::bench::peakMemoryMiB());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
