// The plot's axis scales: value axes on round steps around the data with a
// margin, time axes ticked on round steps inside a fixed range; over data
// ranges of every kind (negative, tiny, huge, constant, one value, reversed,
// not finite), the expected scales worked out by hand.
#include "link/plotscale.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// Whether a step is 1, 2 or 5 times a power of ten.
bool isRound(double step) {
    const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-12));
    const double m = step / power;
    for (const double want : {1.0, 2.0, 5.0, 10.0})
        if (std::abs(m - want) < 1e-9)
            return true;
    return false;
}

} // namespace

class TstPlotScale : public QObject {
    Q_OBJECT
private slots:
    void values_data() {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<double>("minStep");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("decimals");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // 0..10000 + 5 %: 0..10500 (no margin below zero), 2100 a step -> 2000.
        QTest::newRow("speed from standstill")
            << 0.0 << 10000.0 << 1.0 << 0.0 << 12000.0 << 2000.0 << 0;
        // -5200..-800 (no margin above zero): 880 a step -> 1000.
        QTest::newRow("negative") << -5000.0 << -1000.0 << 1.0 << -6000.0 << 0.0 << 1000.0 << 0;
        // -350..750: 220 -> 200.
        QTest::newRow("both signs") << -300.0 << 700.0 << 1.0 << -400.0 << 800.0 << 200.0 << 0;
        // 0.00099..0.00121: 0.000044 -> 0.00005.
        QTest::newRow("tiny") << 0.001 << 0.0012 << 0.0 << 0.00095 << 0.00125 << 0.00005 << 5;
        // 0..4509715660: 9.0e8 -> 1e9.
        QTest::newRow("huge: the unsigned profile's top")
            << 0.0 << 4294967295.0 << 1.0 << 0.0 << 5e9 << 1e9 << 0;
        QTest::newRow("lowest position to highest")
            << -2147483648.0 << 2147483647.0 << 1.0 << -3e9 << 3e9 << 1e9 << 0;
        // A tenth on each side: 9000..11000, 400 -> 500.
        QTest::newRow("constant") << 10000.0 << 10000.0 << 1.0 << 9000.0 << 11000.0 << 500.0 << 0;
        QTest::newRow("constant zero") << 0.0 << 0.0 << 1.0 << -1.0 << 1.0 << 1.0 << 0;
        QTest::newRow("constant zero, fractions allowed")
            << 0.0 << 0.0 << 0.0 << -1.0 << 1.0 << 0.5 << 1;
        // One value 3: at least a whole step on each side.
        QTest::newRow("single small value") << 3.0 << 3.0 << 1.0 << 2.0 << 4.0 << 1.0 << 0;
        QTest::newRow("constant negative")
            << -250.0 << -250.0 << 1.0 << -280.0 << -220.0 << 10.0 << 0;
        // 0..3.15: 0.63 -> 0.5, below the whole step -> 1.
        QTest::newRow("small whole numbers") << 0.0 << 3.0 << 1.0 << 0.0 << 4.0 << 1.0 << 0;
        QTest::newRow("reversed") << 10000.0 << 0.0 << 1.0 << 0.0 << 12000.0 << 2000.0 << 0;
        QTest::newRow("not a number") << nan << 5.0 << 1.0 << 0.0 << 1.0 << 0.2 << 1;
        QTest::newRow("infinite") << 0.0 << inf << 1.0 << 0.0 << 1.0 << 0.2 << 1;
    }
    void values() {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(double, minStep);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, step);
        QFETCH(int, decimals);
        const PlotScale::Scale s = PlotScale::values(lo, hi, 5, minStep);
        QCOMPARE(s.min, min);
        QCOMPARE(s.max, max);
        QCOMPARE(s.step, step);
        QCOMPARE(s.decimals, decimals);
        // Whatever the data: round steps, ticks from end to end, the data inside.
        QVERIFY(isRound(s.step));
        const QList<double> ticks = s.ticks();
        QVERIFY(ticks.size() >= 2 && ticks.size() <= 12);
        QCOMPARE(ticks.front(), s.min);
        QVERIFY(std::abs(ticks.back() - s.max) <= s.step * 1e-9);
        if (std::isfinite(lo) && std::isfinite(hi))
            QVERIFY(s.min <= std::min(lo, hi) && s.max >= std::max(lo, hi));
    }

    // A time axis keeps its range and gets round ticks inside it.
    void within_data() {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<QList<double>>("ticks");
        QTest::newRow("last minute")
            << -60.0 << 0.0 << QList<double>{-60, -50, -40, -30, -20, -10, 0};
        QTest::newRow("last 10 s") << -10.0 << 0.0 << QList<double>{-10, -8, -6, -4, -2, 0};
        QTest::newRow("zoomed to 8 s")
            << -8.0 << 0.0 << QList<double>{-8, -7, -6, -5, -4, -3, -2, -1, 0};
        QTest::newRow("an hour") << -3599.99 << 0.0 << QList<double>{-3500, -3000, -2500, -2000,
                                                                     -1500, -1000, -500,  0};
        QTest::newRow("odd ends") << -12.5 << -2.5 << QList<double>{-12, -10, -8, -6, -4};
        QTest::newRow("under a second")
            << -0.3 << 0.0 << QList<double>{-0.3, -0.25, -0.2, -0.15, -0.1, -0.05, 0};
    }
    void within() {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(QList<double>, ticks);
        const PlotScale::Scale s = PlotScale::within(lo, hi);
        QCOMPARE(s.min, lo);
        QCOMPARE(s.max, hi);
        const QList<double> got = s.ticks();
        QCOMPARE(got.size(), ticks.size());
        for (qsizetype i = 0; i < got.size(); ++i)
            QVERIFY2(std::abs(got[i] - ticks[i]) < 1e-9,
                     qPrintable(QStringLiteral("%1 != %2").arg(got[i]).arg(ticks[i])));
    }
};

QTEST_APPLESS_MAIN(TstPlotScale)
#include "tst_plotscale.moc"
