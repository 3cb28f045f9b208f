#pragma once
// Small helpers the benchmarks share: percentiles, integer options, the load.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace Bench {

// The p-th percentile (0..100) of the values, linearly interpolated; 0 for none.
inline double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const double pos = p / 100.0 * double(v.size() - 1);
    const auto lo = std::size_t(std::floor(pos));
    const auto hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (pos - double(lo));
}

// The integer after option `name` on the command line, or `fallback`.
inline int argValue(int argc, char **argv, const char *name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    return fallback;
}

// The system's load averages (1, 5, 15 minutes) as /proc/loadavg gives them,
// "?" where the system has none: figures taken on a busy machine say so.
inline std::string loadAverage() {
    std::string out = "?";
    if (std::FILE *f = std::fopen("/proc/loadavg", "r")) {
        double a = 0, b = 0, c = 0;
        if (std::fscanf(f, "%lf %lf %lf", &a, &b, &c) == 3) {
            char text[64];
            std::snprintf(text, sizeof text, "%.2f %.2f %.2f", a, b, c);
            out = text;
        }
        std::fclose(f);
    }
    return out;
}

} // namespace Bench
