// The settings file: good files give the settings, bad ones a message that
// names the key; a save killed before its rename leaves the old file whole.
#include "commands/controllersettings.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace ControllerSettings;

namespace {

// A file with every key, in the saved order; `edit` rewrites it.
QByteArray goodFile() {
    // Thirty-two rule entries, one per pattern 0..31, keyed by patternText; only pattern 5 carries
    // a rule, the rest are empty, and every entry but the last ends in a comma so the object stays
    // valid JSON.
    QByteArray rules;
    for (int p = 0; p < 32; ++p)
        rules += "    \"" + patternText(quint8(p)).toLatin1() + "\": \"" +
                 (p == 5 ? QByteArray("31 04 00 00 27 10") : QByteArray()) + "\"" +
                 (p < 31 ? ",\n" : "\n");
    // Key order and spacing must match what toJson writes, because savedTextRoundTrips compares
    // the two byte for byte. Acceleration 0 and deceleration 2147483647 sit at the two ends of the
    // motion range that the bad-file cases step past.
    return "{\n"
           "  \"format\": \"t3208-settings/1\",\n"
           "  \"saved\": \"2026-12-13T09:30:00+01:00\",\n"
           "  \"port\": \"/dev/ttyUSB0\",\n"
           "  \"address\": \"1F\",\n"
           "  \"baud\": 19200,\n"
           "  \"initial-speed\": 100,\n"
           "  \"max-speed\": 10000,\n"
           "  \"end-speed\": 1000,\n"
           "  \"acceleration\": 0,\n"
           "  \"deceleration\": 2147483647,\n"
           "  \"homing-speed\": 5000,\n"
           "  \"io-rules\": {\n" +
           rules + "  }\n}\n";
}

// QByteArray::replace changes every occurrence of the fragment. The assert stops a fragment that
// goodFile no longer contains from silently leaving the good file unchanged, which would make a
// bad-file case test nothing.
QByteArray replaced(const QByteArray &from, const QByteArray &to) {
    QByteArray f = goodFile();
    Q_ASSERT(f.contains(from));
    return f.replace(from, to);
}

// Position of a setting in all(); the same index selects the setting's bytes in a parsed file's
// values.
int idx(const char *name) {
    return indexOf(QString::fromLatin1(name));
}

} // namespace

class TestControllerSettings : public QObject {
    Q_OBJECT
private slots:
    void settingsInReadOrder() {
        // Forty settings: eight named ones, then one io-rule for each of the 32 five-digit
        // patterns, from 00000 at index 8 to 11111 at index 39.
        QCOMPARE(all().size(), std::size_t(40));
        QStringList names;
        for (int i = 0; i < 8; ++i)
            names << all()[std::size_t(i)].name;
        QCOMPARE(names, QStringList({"address", "baud", "initial-speed", "max-speed", "end-speed",
                                     "acceleration", "deceleration", "homing-speed"}));
        QCOMPARE(all()[8].name, QStringLiteral("io-rule 00000"));
        QCOMPARE(all()[39].name, QStringLiteral("io-rule 11111"));
        // A rule's name spells its pattern in binary, so 00101 is pattern 5.
        QCOMPARE(all()[std::size_t(idx("io-rule 00101"))].pattern, quint8(5));
        // Each setter with the query that reads it back.
        QCOMPARE(all()[std::size_t(idx("max-speed"))].set, quint8(0x27));
        // A setting is written with one code and read back with another: 0x27 sets max-speed and
        // 0x28 queries it.
        QCOMPARE(all()[std::size_t(idx("max-speed"))].query, quint8(0x28));
        QCOMPARE(all()[std::size_t(idx("address"))].query, quint8(0x21));
        QCOMPARE(all()[std::size_t(idx("io-rule 11111"))].query, quint8(0x41));
    }

    // Values are kept as the bytes the controller uses. Address "1F" becomes the single byte 0x1F,
    // deceleration becomes four big-endian bytes, and an empty rule text becomes empty bytes.
    void goodFileParses() {
        QString error;
        const auto f = fromJson(goodFile(), &error);
        QVERIFY2(f, qPrintable(error));
        QCOMPARE(f->port, QStringLiteral("/dev/ttyUSB0"));
        // The saved time keeps its own UTC offset: +01:00 is 3600 seconds.
        QCOMPARE(f->saved.offsetFromUtc(), 3600);
        QCOMPARE(f->values[idx("address")], QByteArray("\x1F"));
        QCOMPARE(f->values[idx("baud")], QByteArray("\x08")); // 19200 is code 8
        QCOMPARE(f->values[idx("deceleration")], QByteArray::fromHex("7FFFFFFF"));
        QCOMPARE(f->values[idx("acceleration")], QByteArray(4, '\0'));
        QCOMPARE(f->values[idx("io-rule 00101")], QByteArray::fromHex("310400002710"));
        QCOMPARE(f->values[idx("io-rule 00000")], QByteArray());
    }

    void savedTextRoundTrips() {
        // What is read is written again byte for byte: key order, hex, numbers.
        const auto f = fromJson(goodFile(), nullptr);
        QVERIFY(f);
        QCOMPARE(toJson(*f), goodFile());
    }

    // A baud code with no rate in the table is saved under "baud-code" in place of "baud" and is
    // read back unchanged. writable still refuses it, while code 6 is accepted.
    void baudCodeOutsideTheTableIsKept() {
        auto f = fromJson(goodFile(), nullptr);
        QVERIFY(f);
        f->values[idx("baud")] = QByteArray(1, char(3));
        const QByteArray text = toJson(*f);
        QVERIFY(text.contains("\"baud-code\": 3,"));
        QVERIFY(!text.contains("\"baud\":"));
        const auto back = fromJson(text, nullptr);
        QVERIFY(back);
        QCOMPARE(back->values[idx("baud")], QByteArray(1, char(3)));
        QVERIFY(!writable(all()[1], QByteArray(1, char(3))));
        QVERIFY(writable(all()[1], QByteArray(1, char(6))));
    }

    void badFilesAreRefusedNamingTheKey_data() {
        QTest::addColumn<QByteArray>("text");
        // Matched as a search rather than a whole-string match, so each message needs only the
        // part that names the key.
        QTest::addColumn<QString>("message"); // a regular expression

        // Cutting the file at 200 bytes ends it partway through; the reported line is 9 and the
        // column is left open.
        QTest::newRow("truncated") << goodFile().left(200)
                                   << "not JSON at line 9, column \\d+";
        QTest::newRow("not an object") << QByteArray("[1, 2]") << "not one object";
        // Column 11 follows from counting: two spaces, the six-character quoted key, a colon and a
        // space take 10 characters, so the unquoted /dev starts at 11.
        QTest::newRow("bad JSON line and column")
            << replaced("\"port\": \"/dev/ttyUSB0\",", "\"port\": /dev,")
            << "not JSON at line 4, column 11";
        QTest::newRow("unknown format")
            << replaced("t3208-settings/1", "t3208-settings/2")
            << "\"format\": unknown format \"t3208-settings/2\"";
        QTest::newRow("missing format") << replaced("  \"format\": \"t3208-settings/1\",\n", "")
                                        << "missing key \"format\"";
        QTest::newRow("unknown key") << replaced("\"port\"", "\"porte\"")
                                     << "unknown key \"porte\"";
        QTest::newRow("missing max-speed") << replaced("  \"max-speed\": 10000,\n", "")
                                           << "missing key \"max-speed\"";
        QTest::newRow("missing baud") << replaced("  \"baud\": 19200,\n", "")
                                      << "missing key \"baud\"";
        // Both spellings of the rate in one file are refused, not resolved in favour of one.
        QTest::newRow("baud and baud-code")
            << replaced("\"baud\": 19200,", "\"baud\": 19200, \"baud-code\": 3,")
            << "\"baud-code\": given besides";
        QTest::newRow("baud not in the table") << replaced("\"baud\": 19200", "\"baud\": 57600")
                                               << "\"baud\": 57600 is not a rate";
        QTest::newRow("baud-code above a byte") << replaced("\"baud\": 19200", "\"baud-code\": 256")
                                                << "\"baud-code\": not a whole number 0";
        QTest::newRow("bad saved time") << replaced("2026-12-13T09:30:00+01:00", "yesterday")
                                        << "\"saved\": not an ISO time";
        // An address must be one or two hex digits, nonzero, given as a string; 00, 100, G1 and
        // the JSON number 31 all fail, and the message quotes the value.
        QTest::newRow("address 00") << replaced("\"1F\"", "\"00\"") << "\"address\": \"00\"";
        QTest::newRow("address three digits")
            << replaced("\"1F\"", "\"100\"") << "\"address\": \"100\"";
        QTest::newRow("address not hex") << replaced("\"1F\"", "\"G1\"") << "\"address\": \"G1\"";
        QTest::newRow("address a number") << replaced("\"1F\"", "31") << "\"address\": \"31\"";
        // 2147483648 is one past the top of the accepted range. A negative value, a fraction and a
        // quoted number are all refused with the same message.
        QTest::newRow("motion above the range")
            << replaced("2147483647", "2147483648") << "\"deceleration\": not a whole number";
        QTest::newRow("motion negative")
            << replaced("\"initial-speed\": 100", "\"initial-speed\": -1")
            << "\"initial-speed\": not a whole number";
        QTest::newRow("motion fraction") << replaced("\"end-speed\": 1000", "\"end-speed\": 10.5")
                                         << "\"end-speed\": not a whole number";
        QTest::newRow("motion as text") << replaced("\"end-speed\": 1000", "\"end-speed\": \"1000\"")
                                        << "\"end-speed\": not a whole number";
        // A rule is hex byte pairs separated by spaces; a non-hex digit, an odd digit count or
        // unbroken digits all fail.
        QTest::newRow("rule not hex") << replaced("31 04 00 00 27 10", "31 04 0G")
                                      << "\"io-rules\" \"00101\": not hex bytes";
        QTest::newRow("rule odd digits") << replaced("31 04 00 00 27 10", "31 04 0")
                                         << "\"io-rules\" \"00101\": not hex bytes";
        QTest::newRow("rule unspaced") << replaced("31 04 00 00 27 10", "310400002710")
                                       << "\"io-rules\" \"00101\": not hex bytes";
        // 255 zero bytes is over the rule length limit, and the message gives the count.
        QTest::newRow("rule too long")
            << replaced("31 04 00 00 27 10", QByteArray("00 ").repeated(255).trimmed())
            << "\"io-rules\" \"00101\": 255 bytes";
        QTest::newRow("pattern missing")
            << replaced("    \"11111\": \"\"\n", "    \"1111x\": \"\"\n")
            << "\"io-rules\": unknown pattern \"1111x\"";
        // Removing the comma together with the last entry keeps the JSON valid, so a missing
        // pattern is the only fault.
        QTest::newRow("pattern left out")
            << replaced(",\n    \"11111\": \"\"\n", "\n") << "\"io-rules\": missing pattern \"11111\"";
        // The file is cut just before "io-rules" and closed with an empty array in its place.
        QTest::newRow("io-rules not an object")
            << goodFile().left(goodFile().indexOf("\"io-rules\"")) + "\"io-rules\": []\n}\n"
            << "\"io-rules\": not an object";
    }
    void badFilesAreRefusedNamingTheKey() {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        QString error;
        const auto f = fromJson(text, &error);
        QVERIFY(!f);
        QVERIFY2(error.contains(QRegularExpression(message)), qPrintable(error));
    }

    void valuesFromReplies_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QByteArray>("message");
        // Replies are given without a checksum: address, code, length byte, then data.
        QTest::addColumn<QByteArray>("value"); // hex; "-": no value
        QTest::addColumn<QString>("shown");
        QTest::newRow("address") << "address" << QByteArray::fromHex("052101") << QByteArray("05")
                                 << "05";
        // Data byte 08 is the baud code; it is shown as its rate, 19200.
        QTest::newRow("baud") << "baud" << QByteArray::fromHex("01230108") << QByteArray("08")
                              << "19200";
        QTest::newRow("baud off the table") << "baud" << QByteArray::fromHex("01230102")
                                            << QByteArray("02") << "code 2";
        // 0x0000C350 read big-endian is 50000.
        QTest::newRow("motion") << "max-speed" << QByteArray::fromHex("0128040000C350")
                                << QByteArray("0000C350") << "50000";
        // The length byte claims four data bytes but only three follow, so no value is taken.
        QTest::newRow("motion short") << "max-speed" << QByteArray::fromHex("01280400C350")
                                      << QByteArray("-") << "";
        // Length 7 covers the pattern byte 05 plus six rule bytes. The value drops the pattern
        // byte and is shown as spaced pairs.
        QTest::newRow("rule") << "io-rule 00101" << QByteArray::fromHex("01410705310400002710")
                              << QByteArray("310400002710") << "31 04 00 00 27 10";
        // Only the pattern byte follows, so the rule is empty but present, unlike "-".
        QTest::newRow("rule none") << "io-rule 00101" << QByteArray::fromHex("01410105")
                                   << QByteArray("") << "";
        // The reply names pattern 6, so it gives no value for the setting of pattern 5.
        QTest::newRow("rule of another pattern")
            << "io-rule 00101" << QByteArray::fromHex("01410106") << QByteArray("-") << "";
    }
    void valuesFromReplies() {
        QFETCH(QString, setting);
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, value);
        QFETCH(QString, shown);
        const Setting &s = all()[std::size_t(indexOf(setting))];
        const auto v = valueOfReply(s, message);
        if (value == "-") {
            QVERIFY(!v);
            return;
        }
        QVERIFY(v);
        QCOMPARE(v->toHex().toUpper(), value.toUpper());
        QCOMPARE(displayText(s, *v), shown);
    }

    // A saved file loads back to the same text. A save into a folder that does not exist fails
    // with a message instead of creating the folder.
    void saveReplacesWholeFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bench.json"));
        auto f = fromJson(goodFile(), nullptr);
        QVERIFY(f);
        QString error;
        QVERIFY2(save(path, *f, &error), qPrintable(error));
        QString why;
        const auto back = load(path, &why);
        QVERIFY2(back, qPrintable(why));
        QCOMPARE(toJson(*back), goodFile());
        // A save into a folder that does not exist says so.
        QVERIFY(!save(dir.filePath(QStringLiteral("no/such/folder.json")), *f, &error));
        QVERIFY(error.contains(QStringLiteral("cannot write")));
    }

    // The save runs in a forked child so that the kill ends only the child; the parent then checks
    // that the file on disk is untouched.
    void saveKilledBeforeRenameLeavesOldFileWhole() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bench.json"));
        auto f = fromJson(goodFile(), nullptr);
        QVERIFY(f);
        QVERIFY(save(path, *f, nullptr));
        // The first save wrote exactly goodFile, as savedTextRoundTrips shows toJson reproduces
        // it.
        const QByteArray old = goodFile();
        // Both edits make the new text differ from the old, so a partial write would be visible.
        f->values[idx("max-speed")] = QByteArray::fromHex("00000001");
        f->port = QStringLiteral("/dev/ttyUSB1");
        // Flushing every stdio stream before fork stops buffered output from being written twice,
        // once by each process.
        std::fflush(nullptr);
        const pid_t child = ::fork();
        // The hook given to save raises SIGKILL. _exit is reached only if the hook returns, and it
        // skips the exit handlers copied from the parent.
        if (child == 0) {
            // The new text is written; the process dies before the rename.
            save(path, *f, nullptr, [] { ::raise(SIGKILL); });
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // Death by SIGKILL shows the child stopped inside the hook, not by returning from save.
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), old);
    }
};

QTEST_GUILESS_MAIN(TestControllerSettings)
#include "tst_controllersettings.moc"
