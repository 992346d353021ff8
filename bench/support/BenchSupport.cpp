#include "support/BenchSupport.h"

#include <sys/resource.h>

namespace vantrel::bench {

double peakMemoryMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace vantrel::bench
