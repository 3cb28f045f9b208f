// The CSV writer: each cell's bytes (RFC 4180 quoting, the formula guard for
// text cells) and rows put together, against bytes written out by hand.
#include "codec/csv.h"

#include <QtTest>

// Checks Csv::field against expected bytes written out by hand, one data row per case, and then
// checks row building in one slot. field_data gives each case its text, whether the formula guard
// is on, and the exact bytes; field maps the bool onto Csv::Guard and compares. rows checks four
// things: that Csv::Row and Csv::row guard text cells unless told Guard::None, that number cells
// stay plain, that each row ends in CR LF, and that Csv::Bom is the UTF-8 byte order mark EF BB
// BF.
class TstCsv : public QObject {
    Q_OBJECT
private slots:
    void field_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("guarded");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain") << "abc" << true << QByteArray("abc");
        QTest::newRow("empty") << "" << true << QByteArray("");
        QTest::newRow("comma quoted") << "a,b" << false << QByteArray("\"a,b\"");
        QTest::newRow("quotes doubled")
            << "say \"hi\"" << false << QByteArray("\"say \"\"hi\"\"\"");
        QTest::newRow("only a quote") << "\"" << false << QByteArray("\"\"\"\"");
        QTest::newRow("CR LF kept inside quotes") << "a\r\nb" << false << QByteArray("\"a\r\nb\"");
        // A lone LF is quoted just as CR LF is; the guard flag plays no part here because the
        // first character is no formula sign.
        QTest::newRow("LF alone") << "a\nb" << true << QByteArray("\"a\nb\"");
        QTest::newRow("semicolon and tab inside are plain")
            << "a;b\tc" << true << QByteArray("a;b\tc");
        QTest::newRow("formula guarded") << "=SUM(A1)" << true << QByteArray("'=SUM(A1)");
        QTest::newRow("formula unguarded") << "=1" << false << QByteArray("=1");
        // With the guard off, a leading minus passes through unchanged; the next row has the same
        // text with the guard on and gains the apostrophe.
        QTest::newRow("negative number unguarded") << "-5" << false << QByteArray("-5");
        QTest::newRow("minus guarded") << "-5" << true << QByteArray("'-5");
        QTest::newRow("plus guarded") << "+x" << true << QByteArray("'+x");
        QTest::newRow("at guarded") << "@x" << true << QByteArray("'@x");
        QTest::newRow("tab guarded") << "\tx" << true << QByteArray("'\tx");
        // The apostrophe goes in first and the quoting then wraps it, so the result is quote,
        // apostrophe, CR, x, quote.
        QTest::newRow("CR guarded and quoted") << "\rx" << true << QByteArray("\"'\rx\"");
        // Guarding comes before quote doubling: =a,"b" becomes '=a,""b"" and then gets quoted
        // because of the comma.
        QTest::newRow("guard then quotes") << "=a,\"b\"" << true << QByteArray("\"'=a,\"\"b\"\"\"");
        QTest::newRow("formula sign not first") << " =x" << true << QByteArray(" =x");
        // A leading apostrophe is not a formula sign, so the guard adds no second one.
        QTest::newRow("apostrophe first stays one") << "'x" << true << QByteArray("'x");
        // Non-ASCII text comes out as its UTF-8 bytes, three per character here, with no quoting.
        QTest::newRow("Chinese as UTF-8")
            << QStringLiteral("运动速度") << true
            << QByteArray("\xE8\xBF\x90\xE5\x8A\xA8\xE9\x80\x9F\xE5\xBA\xA6");
    }
    void field() {
        QFETCH(QString, text);
        QFETCH(bool, guarded);
        QFETCH(QByteArray, bytes);
        QCOMPARE(Csv::field(text, guarded ? Csv::Guard::Formula : Csv::Guard::None), bytes);
    }

    void rows() {
        QByteArray out;
        // text() guards by default, so -a gains an apostrophe while number(-5) does not; an empty
        // QString gives an empty cell between two commas.
        Csv::Row(out)
            .text(QStringLiteral("-a"))
            .number(-5)
            .text(QString())
            .text(QStringLiteral("x,y"), Csv::Guard::None)
            .end();
        // A second Row on the same buffer appends to it, and each end() writes CR LF.
        Csv::Row(out).number(0).end();
        QCOMPARE(out, QByteArray("'-a,-5,,\"x,y\"\r\n0\r\n"));
        // Csv::row guards every cell by default, so =v becomes '=v, and the empty last cell leaves
        // a trailing comma before CR LF.
        QCOMPARE(Csv::row({QStringLiteral("time"), QStringLiteral("=v"), QString()}),
                 QByteArray("time,'=v,\r\n"));
        QCOMPARE(Csv::row({QStringLiteral("=v")}, Csv::Guard::None), QByteArray("=v\r\n"));
        QCOMPARE(QByteArray(Csv::Bom), QByteArray::fromHex("EFBBBF"));
    }
};

QTEST_APPLESS_MAIN(TstCsv)
#include "tst_csv.moc"
