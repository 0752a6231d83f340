/*
 * Helpers for wall-clock timing, medians and the Linux peak resident memory read from /proc.
 */
#include <malloc.h>
#include "bench/jxc-bench/Measure.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

namespace bench {

double timeMs(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // Sorts a copy; with an even count it averages the middle two, so {4,1,3,2} gives 2.5, and no
    // values give 0.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void restartPeakRss() {
    malloc_trim(0);
    // Writing 5 to clear_refs resets the peak resident size to the current resident size.
    std::ofstream("/proc/self/clear_refs") << "5";
}

long peakRssKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

}  // namespace bench
