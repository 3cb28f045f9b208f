/*
 * Plot samples are kept in one time-sorted deque per entry of a static series list, which is built
 * from the command table. append maps a good reply to its series through seriesOf, and add inserts
 * each sample in time order. A capacity shared by all series is kept by dropping the oldest sample
 * of any series, and revision counts changes. reduce and at query one series with binary searches,
 * while forEachRow merges all deques by time for rows and writeCsv.
 */
#include "link/seriesmodel.h"

#include "commands/commandtable.h"

#include <algorithm>
#include <cmath>

namespace {

// Comparator for std::lower_bound, which then finds the first sample at or after t.
bool earlier(const SeriesModel::Sample &s, qint64 t) {
    return s.timeUs < t;
}

// Comparator for std::upper_bound, which then finds the first sample after t.
bool later(qint64 t, const SeriesModel::Sample &s) {
    return t < s.timeUs;
}

} // namespace

const QList<SeriesModel::Series> &SeriesModel::series() {
    // Built once on first call. The index of each entry is also the index of its deque in
    // m_samples.
    static const QList<Series> all = [] {
        // Value lines first, then the 0/1 step lines, each in the order the
        // watch offers their codes (any it does not offer after those).
        std::vector<const Commands::Command *> rows;
        for (const quint8 code : Commands::watchCodes())
            rows.push_back(Commands::find(code));
        for (const Commands::Command &c : Commands::all())
            if (c.watch == 0)
                rows.push_back(&c);
        QList<Series> out;
        // Shape is the outer loop, so every Line series gets a lower index than every Step series.
        for (const Shape shape : {Shape::Line, Shape::Step})
            for (const Commands::Command *row : rows)
                for (int part = 0; part < int(row->series.size()); ++part)
                    if (row->series[std::size_t(part)].shape == shape)
                        out.append({row->code, part, Commands::seriesName(row->code, part), shape});
        return out;
    }();
    return all;
}

// A linear scan. first is -1 and count is 0 when no series has the code; append treats first to
// first+count-1 as the code's series.
std::pair<int, int> SeriesModel::seriesOf(quint8 code) {
    const QList<Series> &all = series();
    int first = -1;
    int count = 0;
    for (int i = 0; i < all.size(); ++i)
        if (all[i].code == code) {
            if (first < 0)
                first = i;
            ++count;
        }
    return {first, count};
}

// One empty deque per series; the capacity is at least 1, so add can always keep the newest
// sample.
SeriesModel::SeriesModel(std::size_t capacity)
    : m_samples(std::size_t(series().size())), m_capacity(std::max<std::size_t>(1, capacity)) {}

int SeriesModel::append(const Records::Record &r) {
    // Only good replies with a decoded code feed the plot; events, sent requests and bad frames
    // return 0.
    if (r.kind != Records::Kind::Good || !r.reply || !r.reply->code)
        return 0;
    const Receive::Reply &reply = *r.reply;
    const auto span = seriesOf(*reply.code);
    const int first = span.first;
    const int count = span.second;
    if (count == 0)
        return 0;
    int added = 0;
    // Byte i of a status or input reply feeds series first+i, as 1 when the byte is not zero. Only
    // as many bytes as both the reply and the code's series allow are used: 3 bytes for 2 series
    // add 2 samples.
    auto flags = [&](const QByteArray &bytes) {
        for (int i = 0; i < std::min<int>(count, int(bytes.size())); ++i, ++added)
            add(first + i, r.timeUs, bytes.at(i) ? 1.0 : 0.0);
    };
    // A value takes precedence over status and inputs and goes to the code's first series.
    if (reply.value) {
        add(first, r.timeUs, double(*reply.value));
        added = 1;
    } else if (reply.status) {
        flags(*reply.status);
    } else if (reply.inputs) {
        flags(*reply.inputs);
    }
    return added;
}

void SeriesModel::add(int series, qint64 timeUs, double value) {
    // The first sample after construction or clear fixes the origin that the export's elapsed
    // times count from.
    if (!m_origin)
        m_origin = timeUs;
    std::deque<Sample> &d = m_samples[std::size_t(series)];
    // Records come in time order; a stray older one is put in its place.
    if (d.empty() || d.back().timeUs <= timeUs)
        d.push_back({timeUs, value});
    else
        d.insert(std::upper_bound(d.begin(), d.end(), timeUs, later), Sample{timeUs, value});
    // m_size counts samples over all series, so the capacity is shared among them.
    ++m_size;
    ++m_revision;
    // Once full, each new sample removes the oldest sample of any series, which need not be the
    // series just added to.
    while (m_size > m_capacity)
        dropOldest();
}

// Each deque is sorted, so its front is its oldest sample. The scan compares all fronts, and on a
// tie the lower-indexed series loses its sample.
void SeriesModel::dropOldest() {
    std::deque<Sample> *oldest = nullptr;
    for (std::deque<Sample> &d : m_samples)
        if (!d.empty() && (!oldest || d.front().timeUs < oldest->front().timeUs))
            oldest = &d;
    if (!oldest)
        return;
    oldest->pop_front();
    --m_size;
}

void SeriesModel::clear() {
    for (std::deque<Sample> &d : m_samples)
        std::deque<Sample>().swap(d);
    m_size = 0;
    m_origin.reset();
    // The revision is raised so views redraw the now empty plot.
    ++m_revision;
}

std::optional<qint64> SeriesModel::lastUs() const {
    std::optional<qint64> last;
    for (const std::deque<Sample> &d : m_samples)
        if (!d.empty() && (!last || d.back().timeUs > *last))
            last = d.back().timeUs;
    return last;
}

std::vector<SeriesModel::Sample> SeriesModel::reduce(int series, qint64 t0, qint64 t1,
                                                     int columns) const {
    std::vector<Sample> out;
    const std::deque<Sample> &d = m_samples.at(std::size_t(series));
    // Nothing is drawn for an empty series, for no columns, or for an empty or reversed window.
    if (d.empty() || columns < 1 || t1 <= t0)
        return out;
    // lo is the first sample at or after t0 and hi the first after t1, so [lo, hi) covers the
    // window with both ends included.
    const auto lo = std::lower_bound(d.begin(), d.end(), t0, earlier);
    const auto hi = std::upper_bound(lo, d.end(), t1, later);
    out.reserve(std::size_t(std::min<qint64>(hi - lo, 2LL * columns)) + 2);
    // The sample just before the window is kept so the line enters from the left edge.
    if (lo != d.begin())
        out.push_back(*(lo - 1));
    const qint64 span = t1 - t0;
    int column = -1;
    Sample low{}, high{};
    // Writes out the extremes of the finished column in time order, or a single point when they
    // share a time or a value.
    auto flush = [&] {
        if (column < 0)
            return;
        if (low.timeUs == high.timeUs || low.value == high.value) {
            out.push_back(low);
        } else if (low.timeUs < high.timeUs) {
            out.push_back(low);
            out.push_back(high);
        } else {
            out.push_back(high);
            out.push_back(low);
        }
    };
    for (auto it = lo; it != hi; ++it) {
        // Time is scaled to a column from 0 to columns-1. With t0 0, t1 1000 and 10 columns, a
        // sample at 250 falls in column 2; a sample exactly at t1 would give 10 and is clamped to
        // 9.
        const int c = int(std::min<qint64>(columns - 1, (it->timeUs - t0) * columns / span));
        if (c != column) {
            flush();
            column = c;
            low = high = *it;
            continue;
        }
        // Strict comparisons keep the earliest sample among equal minima or maxima.
        if (it->value < low.value)
            low = *it;
        if (it->value > high.value)
            high = *it;
    }
    flush();
    if (hi != d.end())
        out.push_back(*hi);
    // For steps only changes count. Values 0,0,1,1 at times 1,2,3,4 become (1,0) and (3,1), then
    // (4,1) is added so the line runs to the last time.
    if (SeriesModel::series().at(series).shape == Shape::Step && out.size() > 1) {
        std::vector<Sample> changes{out.front()};
        for (std::size_t i = 1; i < out.size(); ++i)
            if (out[i].value != changes.back().value)
                changes.push_back(out[i]);
        if (changes.back().timeUs != out.back().timeUs)
            changes.push_back(out.back()); // the line runs on to the last sample
        out = std::move(changes);
    }
    return out;
}

std::optional<SeriesModel::Sample> SeriesModel::at(int series, qint64 t) const {
    const std::deque<Sample> &d = m_samples.at(std::size_t(series));
    // The sample before the first one later than t is the last at or before t; there is none when
    // every sample is later.
    const auto it = std::upper_bound(d.begin(), d.end(), t, later);
    if (it == d.begin())
        return std::nullopt;
    return *(it - 1);
}

std::optional<std::pair<double, double>> SeriesModel::range(const std::vector<Sample> &points) {
    if (points.empty())
        return std::nullopt;
    const auto [lo, hi] =
        std::minmax_element(points.begin(), points.end(),
                            [](const Sample &a, const Sample &b) { return a.value < b.value; });
    // Only values are compared; the times of the two samples play no part.
    return std::pair{lo->value, hi->value};
}

QString SeriesModel::valueText(double v) {
    // Whole numbers below 9e15 in magnitude, where a double still holds every integer exactly,
    // print without a fraction (42.0 as 42). Anything else gets 15 significant digits.
    if (std::isfinite(v) && v == std::floor(v) && std::abs(v) < 9.0e15)
        return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

void SeriesModel::forEachRow(const std::function<void(const Row &)> &row) const {
    // This is a k-way merge. next holds the read position in each deque, and each pass takes the
    // earliest pending sample; the strict comparison keeps ties in series order. The loop ends
    // when all deques are consumed.
    const qint64 origin = m_origin.value_or(0);
    std::vector<std::size_t> next(m_samples.size(), 0);
    const QList<Series> &names = series();
    for (;;) {
        int pick = -1;
        for (std::size_t s = 0; s < m_samples.size(); ++s) {
            if (next[s] >= m_samples[s].size())
                continue;
            if (pick < 0 || m_samples[s][next[s]].timeUs <
                                m_samples[std::size_t(pick)][next[std::size_t(pick)]].timeUs)
                pick = int(s);
        }
        if (pick < 0)
            return;
        const Sample &s = m_samples[std::size_t(pick)][next[std::size_t(pick)]++];
        // The time column is wall-clock time from the epoch set by setEpochUs. The elapsed column
        // counts from the plot's origin, not from the clock's zero.
        row(Row{Records::isoTime(m_epochUs + s.timeUs), s.timeUs - origin, names.at(pick).name,
                valueText(s.value)});
    }
}

QList<SeriesModel::Row> SeriesModel::rows() const {
    QList<Row> out;
    // m_size is the exact number of rows forEachRow will produce.
    out.reserve(qsizetype(m_size));
    forEachRow([&out](const Row &r) { out.push_back(r); });
    return out;
}

bool SeriesModel::writeCsv(QIODevice &out, QString *error) const {
    QByteArray buffer("\xEF\xBB\xBF"
                      "time,elapsed_us,series,value\r\n");
    bool ok = true;
    // Once a write has failed, later flushes only empty the buffer, so the first error is the one
    // reported.
    auto flush = [&] {
        if (ok && out.write(buffer) != buffer.size()) {
            ok = false;
            if (error)
                *error = out.errorString();
        }
        buffer.clear();
    };
    forEachRow([&](const Row &r) {
        // No field holds a comma, a quote or a line break: the names are fixed.
        buffer += r.time.toUtf8() + ',' + QByteArray::number(r.elapsedUs) + ',' +
                  r.series.toUtf8() + ',' + r.value.toUtf8() + "\r\n";
        // Rows are written in batches of 64 KiB rather than one write per row.
        if (buffer.size() >= 1 << 16)
            flush();
    });
    flush();
    return ok;
}
