// The plot's series model: which samples a record gives, series by line,
// controller address and value, the reduction of a series to pixel columns
// (each column's minimum and maximum kept, in time order), and the export's
// rows and CSV bytes.
#include "codec/framing.h"
#include "commands/language.h"
#include "link/receive.h"
#include "link/seriesmodel.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QtTest>

#include <cstdlib>
#include <ctime>

namespace {

using Samples = QList<QPair<qint64, double>>;

// A good reply record of the given request bytes (the CRC is added), read at timeUs.
Records::Record reply(const QByteArray &bytes, qint64 timeUs,
                      Records::Kind kind = Records::Kind::Good, const QString &port = QString()) {
    // Any kind other than Good becomes a frame with a failed checksum. The frame's bytes get the
    // CRC from Framing::rtu, while the message keeps the bytes without it. The default empty port
    // matches the empty line that seriesNamed looks up.
    Frames::Frame f;
    f.kind = kind == Records::Kind::Good ? Frames::Kind::Good : Frames::Kind::ChecksumFailed;
    f.bytes = Framing::rtu(bytes);
    f.message = bytes;
    f.timeUs = timeUs;
    Records::Record r;
    r.direction = Records::Direction::Received;
    r.kind = kind;
    r.timeUs = timeUs;
    r.port = port;
    r.bytes = f.bytes;
    r.reply = Receive::CommRec(f);
    return r;
}

// The value of a name ("运动速度").
int valueNamed(const QString &name) {
    // A linear search over the value table. An unknown name stops the whole run with qFatal
    // instead of returning a wrong index.
    for (int i = 0; i < SeriesModel::values().size(); ++i)
        if (SeriesModel::valueName(i) == name)
            return i;
    qFatal("no value %s", qPrintable(name));
}

// The series of controller 01's value on the test's line.
int seriesNamed(const SeriesModel &m, const QString &name) {
    // A series is keyed by line, controller address and value index. Here the line is empty and
    // the address is 0x01, as reply() builds them.
    const int i = m.find({QString(), 0x01, valueNamed(name)});
    if (i < 0)
        qFatal("no series %s", qPrintable(name));
    return i;
}

// "name=value" for every sample the model holds, in export order.
QStringList contents(const SeriesModel &m) {
    // The "name=value" strings come in the order of m.rows(), which is the order of the export.
    QStringList out;
    for (const SeriesModel::Row &r : m.rows())
        out << r.series + u'=' + r.value;
    return out;
}

SeriesModel modelOf(const QString &series, const Samples &samples) {
    SeriesModel m;
    // Each sample becomes a reply from address 01: the value's code, a length byte of 4, then the
    // value truncated to qint32 in big-endian order. For example, 1000 gives 00 00 03 E8, and -2
    // gives FF FF FF FE through the unsigned cast.
    const quint8 code = SeriesModel::values().at(valueNamed(series)).code;
    for (const auto &[t, v] : samples) {
        const qint32 x = qint32(v);
        QByteArray b{"\x01", 1};
        b += char(code);
        b += '\x04';
        b += char(quint32(x) >> 24);
        b += char((quint32(x) >> 16) & 0xFF);
        b += char((quint32(x) >> 8) & 0xFF);
        b += char(quint32(x) & 0xFF);
        m.append(reply(b, t));
    }
    return m;
}

// Writes "time:value" pairs joined by spaces, the form used by the expected strings of
// reduce_data.
QString describe(const std::vector<SeriesModel::Sample> &points) {
    QStringList out;
    for (const auto &p : points)
        out << QStringLiteral("%1:%2").arg(p.timeUs).arg(SeriesModel::valueText(p.value));
    return out.join(u' ');
}

} // namespace

class TstSeriesModel : public QObject {
    Q_OBJECT
private slots:
    void append_data();
    void append();
    void reduce_data();
    void reduce();
    void reductionKeepsEveryColumnsExtremes_data();
    void reductionKeepsEveryColumnsExtremes();
    void exportRows();
    void seriesByLineAndAddress_data();
    void seriesByLineAndAddress();
    void namesFollowTheLanguage();
    void csvBytes();
    void oldestGoPastCapacity();
    void cursorValue_data();
    void cursorValue();
};

// The bytes are given without a CRC, which reply() adds. A status reply yields four samples and an
// input reply yields five. A failed checksum, a reply without a value, one too short for a value,
// a baud-rate reply and an error reply yield none.
void TstSeriesModel::append_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("samples");
    auto good = int(Records::Kind::Good);
    QTest::newRow("speed") << QByteArray::fromHex("0136040000 2710") << good
                           << QStringList{"运动速度=10000"};
    QTest::newRow("absolute position negative")
        << QByteArray::fromHex("013704FFFFFFFE") << good << QStringList{"绝对位置=-2"};
    QTest::newRow("relative position lowest")
        << QByteArray::fromHex("01390480000000") << good << QStringList{"相对位置=-2147483648"};
    QTest::newRow("initial speed is unsigned")
        << QByteArray::fromHex("012604FFFFFFFF") << good << QStringList{"初速度=4294967295"};
    QTest::newRow("homing speed") << QByteArray::fromHex("013004000003E8") << good
                                  << QStringList{"归零速度=1000"};
    QTest::newRow("status: moving, limits as their bytes")
        << QByteArray::fromHex("013B0405000102") << good
        << QStringList{"运动状态=1", "左限=0", "零点=1", "右限=1"};
    QTest::newRow("inputs") << QByteArray::fromHex("0142050100010001") << good
                            << QStringList{"IN1=1", "IN2=0", "IN3=1", "IN4=0", "IN5=1"};
    QTest::newRow("a failed checksum is not plotted")
        << QByteArray::fromHex("0136040000 2710") << int(Records::Kind::ChecksumFailed)
        << QStringList{};
    QTest::newRow("a reply without a value")
        << QByteArray::fromHex("012000") << good << QStringList{};
    QTest::newRow("too short for a value")
        << QByteArray::fromHex("01360400") << good << QStringList{};
    QTest::newRow("baud-rate reply carries no plotted value")
        << QByteArray::fromHex("01230106") << good << QStringList{};
    QTest::newRow("error reply") << QByteArray::fromHex("01B60103") << good << QStringList{};
}

// append returns the number of samples it added. originUs is set only once some sample exists. A
// Sent request with the same bytes must add nothing.
void TstSeriesModel::append() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, kind);
    QFETCH(QStringList, samples);
    SeriesModel m;
    const int added = m.append(reply(bytes, 5000, Records::Kind(kind)));
    QCOMPARE(added, samples.size());
    QCOMPARE(contents(m), samples);
    QCOMPARE(m.originUs().has_value(), !samples.isEmpty());
    // A sent request or an event with the same bytes gives nothing.
    Records::Record sent = reply(bytes, 6000, Records::Kind(kind));
    sent.direction = Records::Direction::Sent;
    sent.kind = Records::Kind::Request;
    QCOMPARE(m.append(sent), 0);
}

// Within a column, the minimum and the maximum are kept in their time order, and a flat column
// keeps its first sample. Outside the range, only the nearest sample on each side is kept. t1
// belongs to the range. An empty range or zero columns gives no points.
void TstSeriesModel::reduce_data() {
    QTest::addColumn<Samples>("samples");
    QTest::addColumn<qint64>("t0");
    QTest::addColumn<qint64>("t1");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("points");
    // Columns of 10 µs each between 0 and 40.
    QTest::newRow("one sample per column stays")
        << Samples{{0, 1}, {10, 2}, {20, 3}, {30, 4}} << 0LL << 40LL << 4 << "0:1 10:2 20:3 30:4";
    // Column 0 (0..10) holds the values 5, 1, 3, 9 and 4. Its minimum 1 at 2 µs and its maximum 9
    // at 6 µs remain, and the first sample 0:5 is dropped.
    QTest::newRow("min before max in a column")
        << Samples{{0, 5}, {2, 1}, {4, 3}, {6, 9}, {8, 4}} << 0LL << 40LL << 4 << "2:1 6:9";
    QTest::newRow("max before min in a column")
        << Samples{{0, 5}, {2, 9}, {4, 3}, {6, 1}, {8, 4}} << 0LL << 40LL << 4 << "2:9 6:1";
    QTest::newRow("flat column gives its first sample")
        << Samples{{10, 7}, {12, 7}, {15, 7}, {30, 8}} << 0LL << 40LL << 4 << "10:7 30:8";
    QTest::newRow("a spike survives among many")
        << Samples{{0, 0}, {1, 0}, {2, 0}, {3, 100}, {4, 0}, {5, 0}, {6, 0}} << 0LL << 10LL << 1
        << "0:0 3:100";
    // -5 is the last sample before 0 and 45 the first after 40. The samples at -50 and 90, lying
    // further out, are dropped.
    QTest::newRow("neighbours outside the range reach the edges")
        << Samples{{-50, 1}, {-5, 2}, {15, 3}, {45, 4}, {90, 5}} << 0LL << 40LL << 4
        << "-5:2 15:3 45:4";
    QTest::newRow("nothing inside: only the neighbours")
        << Samples{{-5, 2}, {45, 4}} << 0LL << 40LL << 4 << "-5:2 45:4";
    QTest::newRow("the end of the range is inside")
        << Samples{{0, 1}, {40, 2}} << 0LL << 40LL << 4 << "0:1 40:2";
    QTest::newRow("empty range") << Samples{{0, 1}} << 40LL << 40LL << 4 << "";
    QTest::newRow("no columns") << Samples{{0, 1}} << 0LL << 40LL << 0 << "";
}

void TstSeriesModel::reduce() {
    QFETCH(Samples, samples);
    QFETCH(qint64, t0);
    QFETCH(qint64, t1);
    QFETCH(int, columns);
    QFETCH(QString, points);
    const SeriesModel m = modelOf(QStringLiteral("运动速度"), samples);
    QCOMPARE(describe(m.reduce(seriesNamed(m, QStringLiteral("运动速度")), t0, t1, columns)),
             points);
}

// Many samples on few columns: never more than two points per column (plus
// the two edge neighbours), every column's extremes among them, in time order.
void TstSeriesModel::reductionKeepsEveryColumnsExtremes_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("shape"); // 0 noise, 1 ramp, 2 square wave
    QTest::newRow("noise 100k on 800") << 100000 << 800 << 0;
    QTest::newRow("ramp 50k on 300") << 50000 << 300 << 1;
    QTest::newRow("square 20k on 1000") << 20000 << 1000 << 2;
    QTest::newRow("fewer samples than columns") << 300 << 1000 << 0;
}

// The generator is seeded with 42 so the noise is the same on every run. Samples come every 10 ms,
// and the range spans 10% to 90% of them. The check is that there are at most two points per
// column plus the two neighbours, that times strictly increase, and that each column's extremes
// are equal.
void TstSeriesModel::reductionKeepsEveryColumnsExtremes() {
    QFETCH(int, count);
    QFETCH(int, columns);
    QFETCH(int, shape);
    QRandomGenerator rng(42);
    Samples samples;
    for (int i = 0; i < count; ++i) {
        const double v = shape == 0   ? double(rng.bounded(-100000, 100000))
                         : shape == 1 ? double(i)
                                      : double((i / 37) % 2 * 500);
        samples.append({qint64(i) * 10'000, v}); // 100 a second
    }
    const SeriesModel m = modelOf(QStringLiteral("绝对位置"), samples);
    // For count 100000: t0 = 100,000,000 µs and t1 = 900,000,000 µs.
    const qint64 t0 = 10'000LL * count / 10, t1 = 10'000LL * count * 9 / 10;
    const auto points = m.reduce(seriesNamed(m, QStringLiteral("绝对位置")), t0, t1, columns);
    QVERIFY(int(points.size()) <= 2 * columns + 2);
    for (std::size_t i = 1; i < points.size(); ++i)
        QVERIFY(points[i - 1].timeUs < points[i].timeUs);
    // Per column, the extremes of the samples match those of the points.
    QHash<int, QPair<double, double>> want, got;
    auto note = [&](QHash<int, QPair<double, double>> &h, qint64 t, double v) {
        if (t < t0 || t > t1)
            return;
        // Times outside [t0, t1], which include the edge neighbours, are left out. A time equal to
        // t1 would map to index columns and is clamped to the last column. For example, with 800
        // columns it goes to 799.
        const int c = int(std::min<qint64>(columns - 1, (t - t0) * columns / (t1 - t0)));
        auto it = h.find(c);
        if (it == h.end())
            h.insert(c, {v, v});
        else
            *it = {std::min(it->first, v), std::max(it->second, v)};
    };
    for (const auto &[t, v] : samples)
        note(want, t, v);
    for (const auto &p : points)
        note(got, p.timeUs, p.value);
    QCOMPARE(got, want);
}

// elapsed_us is counted from the first sample, and the time cell is the epoch plus the record's
// time. For example, 2'500'000 - 2'000'123 = 499'877. Two replies stamped at the same time come
// out in value order.
void TstSeriesModel::exportRows() {
    SeriesModel m;
    m.setEpochUs(1'765'324'867'000'000); // 2025-12-10T00:01:07Z
    m.append(reply(QByteArray::fromHex("013704000003E8"), 2'000'123));
    m.append(reply(QByteArray::fromHex("01360400000064"), 2'000'123));
    m.append(reply(QByteArray::fromHex("013B0401010100"), 2'500'000));
    m.append(reply(QByteArray::fromHex("013704000007D0"), 3'000'000));
    QStringList got;
    for (const SeriesModel::Row &r : m.rows())
        got << QStringLiteral("%1,%2,%3,%4,%5")
                   .arg(r.time)
                   .arg(r.elapsedUs)
                   .arg(r.address, r.series, r.value);
    // Same time: value order (speed before position); status bytes in order.
    const QStringList want{
        "2025-12-10T00:01:09.000123+00:00,0,01,运动速度,100",
        "2025-12-10T00:01:09.000123+00:00,0,01,绝对位置,1000",
        "2025-12-10T00:01:09.500000+00:00,499877,01,运动状态,1",
        "2025-12-10T00:01:09.500000+00:00,499877,01,左限,1",
        "2025-12-10T00:01:09.500000+00:00,499877,01,零点,1",
        "2025-12-10T00:01:09.500000+00:00,499877,01,右限,0",
        "2025-12-10T00:01:10.000000+00:00,999877,01,绝对位置,2000",
    };
    QCOMPARE(got, want);
}

// Series are keyed by line, controller address and value: replies of two
// controllers on one bus are two series, named by their addresses (and by
// their lines once there are several).
void TstSeriesModel::seriesByLineAndAddress_data() {
    // Each reply lies 1 ms after the one before it. A leading "@" keeps the time of the previous
    // reply.
    QTest::addColumn<QStringList>("replies"); // "port:hex" at 1 ms apart, or "@" = same time
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("rows"); // port,address,series,value
    QTest::newRow("two addresses on one bus")
        << QStringList{"bus:01360400000064", "bus:02360400000BB8", "bus:013604000000C8"}
        << QStringList{"01 运动速度", "02 运动速度"}
        << QStringList{"bus,01,运动速度,100", "bus,02,运动速度,3000", "bus,01,运动速度,200"};
    QTest::newRow("two addresses answering at one time: address order")
        << QStringList{"bus:02360400000BB8", "@bus:01360400000064"}
        << QStringList{"02 运动速度", "01 运动速度"}
        << QStringList{"bus,01,运动速度,100", "bus,02,运动速度,3000"};
    QTest::newRow("one controller, two values")
        << QStringList{"bus:01360400000064", "bus:013704FFFFFFFF"}
        << QStringList{"01 运动速度", "01 绝对位置"}
        << QStringList{"bus,01,运动速度,100", "bus,01,绝对位置,-1"};
    QTest::newRow("one address on two lines: the line in front")
        << QStringList{"COM1:01360400000064", "COM2:01360400000065"}
        << QStringList{"COM1 01 运动速度", "COM2 01 运动速度"}
        << QStringList{"COM1,01,运动速度,100", "COM2,01,运动速度,101"};
    QTest::newRow("status of two controllers")
        << QStringList{"bus:013B0401000000", "bus:FE3B0400000001"}
        << QStringList{"01 运动状态", "01 左限", "01 零点", "01 右限",
                       "FE 运动状态", "FE 左限", "FE 零点", "FE 右限"}
        << QStringList{"bus,01,运动状态,1", "bus,01,左限,0", "bus,01,零点,0", "bus,01,右限,0",
                       "bus,FE,运动状态,0", "bus,FE,左限,0", "bus,FE,零点,0", "bus,FE,右限,1"};
}

void TstSeriesModel::seriesByLineAndAddress() {
    QFETCH(QStringList, replies);
    QFETCH(QStringList, names);
    QFETCH(QStringList, rows);
    SeriesModel m;
    qint64 t = 0;
    // The string is taken by copy so that the "@" can be removed. The port is what comes before
    // the colon and the hex what comes after it.
    for (QString r : replies) {
        if (r.startsWith(u'@'))
            r.remove(0, 1);
        else
            t += 1000;
        const qsizetype colon = r.indexOf(u':');
        m.append(reply(QByteArray::fromHex(r.mid(colon + 1).toLatin1()), t, Records::Kind::Good,
                       r.left(colon)));
    }
    QStringList gotNames;
    for (int i = 0; i < m.seriesCount(); ++i)
        gotNames << m.name(i);
    QCOMPARE(gotNames, names);
    QStringList gotRows;
    for (const SeriesModel::Row &r : m.rows())
        gotRows << QStringList{r.port, r.address, r.series, r.value}.join(u',');
    QCOMPARE(gotRows, rows);
}

// The names are those of the language in force when they are asked for, not
// of the one the model was made in.
void TstSeriesModel::namesFollowTheLanguage() {
    // names() lists the series names first and then each row's series. The index seriesCount() is
    // therefore the series of the first row.
    SeriesModel m;
    m.append(reply(QByteArray::fromHex("01360400000064"), 1000, Records::Kind::Good, "bus"));
    m.append(reply(QByteArray::fromHex("0242050100000000"), 2000, Records::Kind::Good, "bus"));
    auto names = [&m] {
        QStringList out;
        for (int i = 0; i < m.seriesCount(); ++i)
            out << m.name(i);
        for (const SeriesModel::Row &r : m.rows())
            out << r.series;
        return out;
    };
    // Each install has to succeed. Chinese is installed again before the comparisons, so the tests
    // that follow keep their Chinese names.
    QVERIFY(Language::install(*QCoreApplication::instance(), QStringLiteral("zh")));
    QCOMPARE(names().mid(0, 2), (QStringList{"01 运动速度", "02 IN1"}));
    QVERIFY(Language::install(*QCoreApplication::instance(), QStringLiteral("en")));
    const QStringList english = names();
    QVERIFY(Language::install(*QCoreApplication::instance(), QStringLiteral("zh")));
    QCOMPARE(english.mid(0, 2), (QStringList{"01 Speed", "02 IN1"}));
    QCOMPARE(english.at(m.seriesCount()), QStringLiteral("Speed"));
    QCOMPARE(names().at(m.seriesCount()), QStringLiteral("运动速度"));
}

// With an epoch of 0, a time of 1'000'000 µs is 1970-01-01T00:00:01. The offset is +00:00 because
// main sets TZ to UTC. The port holding a comma and quotes is quoted with its quotes doubled,
// while -1000 is left unquoted.
void TstSeriesModel::csvBytes() {
    SeriesModel m;
    m.setEpochUs(0);
    m.append(reply(QByteArray::fromHex("013904FFFFFC18"), 1'000'000, Records::Kind::Good,
                   "/dev/ttyUSB0"));
    // A line whose name needs quoting.
    m.append(reply(QByteArray::fromHex("1F360400000064"), 1'000'000, Records::Kind::Good,
                   "tcp://a,\"b\""));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString error;
    QVERIFY(m.writeCsv(out, &error));
    QCOMPARE(out.data(),
             QByteArray("\xEF\xBB\xBFtime,elapsed_us,port,address,series,value\r\n"
                        "1970-01-01T00:00:01.000000+00:00,0,/dev/ttyUSB0,01,") +
                 QStringLiteral("相对位置").toUtf8() +
                 QByteArray(",-1000\r\n"
                            "1970-01-01T00:00:01.000000+00:00,0,\"tcp://a,\"\"b\"\"\",1F,") +
                 QStringLiteral("运动速度").toUtf8() + QByteArray(",100\r\n"));
    // A device that refuses the bytes: failure reported, with the reason.
    QBuffer closed;
    // A buffer opened read-only refuses the write, and QIODevice warns about it. ignoreMessage
    // expects that warning, and the test fails if the warning does not come.
    closed.open(QIODevice::ReadOnly);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(".*ReadOnly.*"));
    QVERIFY(!m.writeCsv(closed, &error));
    QVERIFY(!error.isEmpty());
}

void TstSeriesModel::oldestGoPastCapacity() {
    // The capacity of 5 counts samples across all series. Eight samples are appended at 0, 5, 10,
    // ..., 35, so the three oldest are dropped and 15..35 remain. originUs stays at 0 after its
    // sample is dropped, which makes elapsedUs equal to each time.
    SeriesModel m(5);
    for (int i = 0; i < 4; ++i) {
        m.append(reply(QByteArray::fromHex("01360400000064"), i * 10));
        m.append(reply(QByteArray::fromHex("01370400000001"), i * 10 + 5));
    }
    QCOMPARE(m.size(), std::size_t(5));
    // The five newest stay: 20 (speed) .. 35 (position), whichever series.
    QStringList times;
    for (const SeriesModel::Row &r : m.rows())
        times << QString::number(r.elapsedUs);
    QCOMPARE(times, (QStringList{"15", "20", "25", "30", "35"}));
    QCOMPARE(m.originUs(), std::optional<qint64>(0));
}

// at() returns the latest sample at or before t and returns none before the first sample. For
// example, t = 29 gives the sample at 20, with value 200.
void TstSeriesModel::cursorValue_data() {
    QTest::addColumn<qint64>("t");
    QTest::addColumn<QString>("value"); // empty: none
    QTest::newRow("before the first") << 5LL << "";
    QTest::newRow("on a sample") << 10LL << "100";
    QTest::newRow("between: the one in force") << 29LL << "200";
    QTest::newRow("after the last") << 1000LL << "300";
}

void TstSeriesModel::cursorValue() {
    QFETCH(qint64, t);
    QFETCH(QString, value);
    const SeriesModel m =
        modelOf(QStringLiteral("运动速度"), Samples{{10, 100}, {20, 200}, {30, 300}});
    const auto s = m.at(seriesNamed(m, QStringLiteral("运动速度")), t);
    QCOMPARE(s ? SeriesModel::valueText(s->value) : QString(), value);
}

int main(int argc, char **argv) {
    // The export writes local time; the expected rows are in UTC.
    qputenv("TZ", "UTC");
    // tzset makes the C library read the new TZ before anything formats a local time.
    tzset();
    QCoreApplication app(argc, argv);
    TstSeriesModel t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_seriesmodel.moc"
