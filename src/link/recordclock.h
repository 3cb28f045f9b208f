#pragma once
// The one clock of every record in the process. Every session reads it, so
// the records of several lines (several windows, or t3208ctl driving several
// ports) can be compared and merged in time order: one monotonic microsecond
// count and one wall-clock epoch, fixed when the clock is first read.
#include <QtGlobal>

namespace RecordClock {

// Nanoseconds since the clock started (monotonic). Thread-safe.
qint64 nowNs();
// Microseconds since the clock started (monotonic). Thread-safe.
inline qint64 nowUs() {
    return nowNs() / 1000;
}
// Microseconds since the Unix epoch (wall clock) at which nowUs() was 0.
// Thread-safe.
qint64 epochUs();
// Starts the clock now if nothing has read it yet.
void start();

} // namespace RecordClock
