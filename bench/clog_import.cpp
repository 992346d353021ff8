// clog_import CLOG TABLE: imports a CLOG file into a new table at TABLE (an existing file there is
// replaced) and prints the records, the seconds, the lines per second and the peak memory.
#include <cstdio>
#include <exception>
#include <string>

#include "logs/ClogImport.h"
#include "logs/LogTable.h"
#include "support/BenchSupport.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CLOG TABLE\n", argv[0]);
        return 2;
    }
    const std::string clog = argv[1];
    const std::string table = argv[2];
    std::remove(table.c_str());

    vantrel::LogTable log;
    vantrel::bench::Stopwatch watch;
    try {
        vantrel::ImportCLOGFile(log, clog, table);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const double seconds = watch.seconds();
    if (!log.isOpen()) {
        std::fprintf(stderr, "no table was created at %s\n", table.c_str());
        return 1;
    }
    const long long records = log.recCount();
    vantrel::bench::Stopwatch closing;
    log.close();
    const double closeSeconds = closing.seconds();
    std::printf("records        %lld\n", records);
    std::printf("seconds        %.3f\n", seconds);
    std::printf("lines/second   %.0f\n", seconds > 0 ? double(records) / seconds : 0.0);
    std::printf("close seconds  %.3f\n", closeSeconds);
    std::printf("peak memory    %.1f MiB\n", vantrel::bench::peakMemoryMiB());
    return 0;
}
