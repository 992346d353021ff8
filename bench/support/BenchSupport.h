#pragma once
// Small helpers of the benchmark programs: wall-clock and processor seconds, peak resident memory and
// the machine's load.
#include <chrono>
#include <cstdint>
#include <string>

namespace vantrel::bench {

class Stopwatch {
public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    double seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    void restart() { start_ = std::chrono::steady_clock::now(); }

private:
    std::chrono::steady_clock::time_point start_;
};

// Peak resident set size of the process so far, in MiB.
double peakMemoryMiB();
// Processor seconds the process has used so far, all its threads together.
double processorSeconds();
// The machine's load averages over 1, 5 and 15 minutes, as the system gives them.
std::string loadAverage();
// Resident set size of the process now, in MiB.
double memoryMiB();

} // namespace vantrel::bench
