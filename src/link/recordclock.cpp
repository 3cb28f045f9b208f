#include "link/recordclock.h"

#include <QDateTime>
#include <QElapsedTimer>

namespace RecordClock {

namespace {

struct Clock {
    QElapsedTimer timer;
    qint64 epochUs = 0;
    Clock() {
        timer.start();
        epochUs = QDateTime::currentMSecsSinceEpoch() * 1000;
    }
};

// Made on first use; a function-local static is started exactly once even
// when several threads read it first at the same time.
const Clock &clock() {
    static const Clock c;
    return c;
}

} // namespace

qint64 nowNs() {
    return clock().timer.nsecsElapsed();
}

qint64 epochUs() {
    return clock().epochUs;
}

void start() {
    clock();
}

} // namespace RecordClock
