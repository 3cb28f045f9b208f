#include "link/plotscale.h"

#include <algorithm>
#include <cmath>

namespace PlotScale {

namespace {
// A margin of 5 % of the data's span on each side.
constexpr double Margin = 0.05;
// Below this a span is taken as no span at all.
constexpr double Tiny = 1e-300;
} // namespace

double roundStep(double raw) {
    if (!std::isfinite(raw) || raw <= 0)
        return 1;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double residual = raw / power;
    // Nearest on a logarithmic scale: the limits are the geometric means.
    const double m = residual < 1.4142 ? 1 : residual < 3.1623 ? 2 : residual < 7.0711 ? 5 : 10;
    return m * power;
}

int decimalsFor(double step) {
    if (!std::isfinite(step) || step <= 0 || step >= 1)
        return 0;
    return std::min(15, int(std::ceil(-std::log10(step) - 1e-9)));
}

QList<double> Scale::ticks() const {
    QList<double> out;
    if (!(step > 0) || !std::isfinite(min) || !std::isfinite(max))
        return out;
    const double first = std::ceil(min / step - 1e-9);
    const double last = std::floor(max / step + 1e-9);
    if (last - first > 1000)
        return out;
    for (double n = first; n <= last; ++n)
        out.append(n * step == 0 ? 0.0 : n * step); // no "-0"
    return out;
}

Scale values(double lo, double hi, int intervals, double minStep) {
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return {};
    if (lo > hi)
        std::swap(lo, hi);
    intervals = std::max(1, intervals);
    double bottom = lo, top = hi;
    if (hi - lo <= Tiny * std::max(1.0, std::abs(lo))) {
        // One value: a range around it, a tenth of its size on each side.
        const double pad = std::max({lo == 0 ? 1.0 : std::abs(lo) * 0.1, minStep, Tiny});
        bottom = lo - pad;
        top = hi + pad;
    } else {
        const double pad = (hi - lo) * Margin;
        bottom = lo >= 0 ? std::max(0.0, lo - pad) : lo - pad;
        top = hi <= 0 ? std::min(0.0, hi + pad) : hi + pad;
    }
    const double step = std::max(roundStep((top - bottom) / intervals), minStep);
    Scale s;
    s.step = step;
    s.min = std::floor(bottom / step + 1e-9) * step;
    s.max = std::ceil(top / step - 1e-9) * step;
    if (s.max <= s.min)
        s.max = s.min + step;
    s.min = s.min == 0 ? 0.0 : s.min;
    s.decimals = decimalsFor(step);
    return s;
}

Scale within(double lo, double hi, int intervals) {
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return {};
    if (lo > hi)
        std::swap(lo, hi);
    Scale s;
    s.min = lo;
    s.max = hi;
    s.step = roundStep((hi - lo) / std::max(1, intervals));
    s.decimals = decimalsFor(s.step);
    return s;
}

} // namespace PlotScale
