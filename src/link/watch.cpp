#include "link/watch.h"

#include "commands/commandtable.h"

#include <algorithm>

namespace Watch {

const QList<quint8> &codes() {
    static const QList<quint8> all = [] {
        const std::span<const quint8> codes = Commands::watchCodes();
        return QList<quint8>(codes.begin(), codes.end());
    }();
    return all;
}

void Schedule::start(int count, int intervalMs, qint64 nowNs) {
    m_count = std::max(1, count);
    m_intervalMs = std::clamp(intervalMs, MinInterval, MaxInterval);
    m_roundNs = nowNs;
    m_next = 0;
}

qint64 Schedule::nextDueNs() const {
    return m_roundNs + qint64(m_intervalMs) * 1'000'000 * m_next / m_count;
}

std::optional<int> Schedule::take(qint64 nowNs) {
    const qint64 due = nextDueNs();
    if (nowNs < due)
        return std::nullopt;
    const qint64 intervalNs = qint64(m_intervalMs) * 1'000'000;
    // Far behind (the machine stalled): this query goes now and the round
    // is counted from here, instead of a burst of sends to catch up.
    if (nowNs - due > intervalNs)
        m_roundNs = nowNs - intervalNs * m_next / m_count;
    const int index = m_next;
    if (++m_next == m_count) {
        m_next = 0;
        m_roundNs += intervalNs;
    }
    return index;
}

} // namespace Watch
