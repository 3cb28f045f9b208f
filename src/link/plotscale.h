#pragma once
// The plot's axis scales, without a widget: ticks at round steps (1, 2 or 5
// times a power of ten) so an axis reads 0, 2000, 4000 ... rather than
// 10000, 6250, 2500 ...
#include <QList>

namespace PlotScale {

struct Scale {
    double min = 0;
    double max = 1;
    double step = 0.2; // between two ticks
    int decimals = 1;  // what a tick's label needs to show the step
    // The ticks from min to max, each a whole multiple of the step.
    QList<double> ticks() const;
};

// The round step nearest to `raw` (1, 2 or 5 times a power of ten); 1 for
// anything not positive and finite.
double roundStep(double raw);
// Decimals a label needs so that ticks `step` apart read apart.
int decimalsFor(double step);

// A value axis for data from lo to hi: a small margin added on both sides,
// then widened to whole steps, about `intervals` of them. The margin does not
// cross zero (data that never goes below zero keeps zero as the bottom), a
// constant or a single value gets a range around it, and no step falls below
// `minStep` (1 for whole-numbered values). Not-finite input gives 0 .. 1.
Scale values(double lo, double hi, int intervals = 5, double minStep = 0);

// Ticks for a fixed range (a time axis from lo to hi, not widened): the round
// step that gives about `intervals` of them; min and max are lo and hi.
Scale within(double lo, double hi, int intervals = 6);

} // namespace PlotScale
