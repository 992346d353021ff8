#pragma once
// Small helpers of the benchmark programs: wall-clock seconds and peak resident memory.
#include <chrono>
#include <cstdint>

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
// Resident set size of the process now, in MiB.
double memoryMiB();

} // namespace vantrel::bench
