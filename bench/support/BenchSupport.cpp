/*
 * Takes each figure afresh from the kernel, through getrusage, the process clock or Linux's /proc,
 * and keeps no state between calls.
 */
#include "support/BenchSupport.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>

namespace vantrel::bench {

double peakMemoryMiB()
{
    // Linux gives ru_maxrss in KiB, so 94208 becomes 92 MiB.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double processorSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

std::string loadAverage()
{
    // If this cannot be opened, the strings stay empty and the result is two spaces.
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

double memoryMiB()
{
    std::FILE *f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    // statm counts in pages, the resident ones second: 2560 pages of 4096 bytes give 10 MiB.
    long pages = 0, resident = 0;
    const int read = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return read == 2 ? double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

} // namespace vantrel::bench
