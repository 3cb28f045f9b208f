// t3208ctl's pieces without a line: the command line (negative numbers are
// values, options anywhere), which frames count as the reply to a request
// (echoes, copies, wrong addresses, exceptions), and the JSON lines.
#include "cli/args.h"
#include "cli/program.h"
#include "cli/requests.h"
#include "support/wire.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using Wire::bytes;

namespace {

// Builds a record with only direction, kind and bytes set. Every other field keeps its default, so
// tests that need a caption, a time or a reply set them afterwards.
Records::Record frame(Records::Direction d, Records::Kind k, const QByteArray &b) {
    Records::Record r;
    r.direction = d;
    r.kind = k;
    r.bytes = b;
    return r;
}

// A request as the tool writes it, the shape Cli::awaiting takes as the request that replies are
// matched against.
Records::Record sent(const QByteArray &b) {
    return frame(Records::Direction::Sent, Records::Kind::Request, b);
}

// A received frame: 'g' good, 'e' echo, 'c' checksum failed, 'n' noise.
struct In {
    char kind;
    // The frame as read. The test maps the letter in kind to a Records::Kind only when it feeds
    // the frame to take().
    QByteArray bytes;
};

} // namespace

using Ins = QList<In>;
// Registers the frame list so QFETCH can carry it as a data-driven column.
Q_DECLARE_METATYPE(Ins)
Q_DECLARE_METATYPE(Cli::Awaited::Verdict)

class TestCtlArgs : public QObject {
    Q_OBJECT

private slots:
    void parses_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("timeout"); // -1: not given
        QTest::addColumn<bool>("ascii");

        // The defaults are what the parser is expected to produce when nothing is given: address
        // "01", timeout -1 (not given) and a mode other than ASCII.
        auto row = [](const char *name, QStringList args, const char *command, QStringList words,
                      const char *address = "01", int timeout = -1, bool ascii = false) {
            QTest::newRow(name) << args << QString::fromUtf8(command) << words
                                << QString::fromLatin1(address) << timeout << ascii;
        };
        // A leading minus after the command is a value, not an option, while a real option such as
        // --simulate still counts wherever it stands.
        row("negative value is a value", {"--simulate", "move", "-70000"}, "move", {"-70000"});
        row("negative fraction and hex", {"-p", "/dev/x", "set-initial-speed", "-.5", "-&H10"},
            "set-initial-speed", {"-.5", "-&H10"});
        // -a 1F and --timeout 20 after the command still set the address and timeout, while -5
        // stays a word, giving address "1F", timeout 20 and words {"-5"}.
        row("options after the command", {"move", "-5", "-a", "1F", "--timeout", "20"}, "move",
            {"-5"}, "1F", 20);
        row("option=value form", {"--address=0A", "-t", "7", "query-speed"}, "query-speed", {},
            "0A", 7);
        // The value after -a is taken whole even when it starts with a minus, so "-1" becomes the
        // address and is not read as an option.
        row("address value may look negative", {"-a", "-1", "handshake"}, "handshake", {}, "-1");
        // After --, "--json" is a word passed to send, not the --json flag.
        row("-- ends the options", {"send", "--", "--json"}, "send", {"--json"});
        row("mode ascii", {"-m", "ascii", "query-speed"}, "query-speed", {}, "01", -1, true);
        // A non-ASCII command name is kept as written, and --simulate after it is still read as an
        // option.
        row("chinese alias", {"运动速度", "--simulate"}, "运动速度", {});
    }
    void parses() {
        QFETCH(QStringList, args);
        QString error;
        // parse returns something that tests false on refusal and fills error. The message is
        // printed if a row that should parse does not.
        const auto a = Cli::parse(args, &error);
        QVERIFY2(a, qPrintable(error));
        QTEST(a->command, "command");
        QTEST(a->words, "words");
        QTEST(a->address, "address");
        QFETCH(int, timeout);
        // timeoutMs is optional. value_or(-1) folds "not given" into the column's -1.
        QCOMPARE(a->timeoutMs.value_or(-1), timeout);
        QFETCH(bool, ascii);
        QCOMPARE(a->mode == Framing::Protocol::Ascii, ascii);
    }

    void refuses_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // Each message is a substring the error must contain, so rows such as "--mode takes" pin
        // only the start of a longer message.
        QTest::newRow("nothing") << QStringList() << "no command given";
        QTest::newRow("unknown option")
            << QStringList{"--bogus", "handshake"} << "unknown option --bogus";
        QTest::newRow("option without value")
            << QStringList{"handshake", "-p"} << "-p needs a value";
        QTest::newRow("bad mode") << QStringList{"-m", "rtx", "handshake"} << "--mode takes";
        QTest::newRow("bad baud") << QStringList{"-b", "fast", "handshake"} << "--baud takes";
        // A negative timeout is refused even though negative values are accepted as command words.
        QTest::newRow("negative timeout")
            << QStringList{"-t", "-5", "handshake"} << "--timeout takes";
        QTest::newRow("flag with value")
            << QStringList{"--json=1", "handshake"} << "--json takes no value";
        QTest::newRow("negative loops")
            << QStringList{"run", "f", "--loops", "-1"} << "--loops takes";
        QTest::newRow("unknown language")
            << QStringList{"--lang", "fr", "handshake"} << "--lang takes zh or en, not fr";
        // A --duration of 0 is refused here, while --loops is refused only for the negative value
        // in these rows.
        QTest::newRow("zero duration")
            << QStringList{"monitor", "--duration", "0"} << "--duration takes";
    }
    void language_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("language");
        // Without --lang the language field stays an empty string.
        QTest::newRow("not given") << QStringList{"handshake"} << "";
        QTest::newRow("English") << QStringList{"--lang", "en", "handshake"} << "en";
        QTest::newRow("Chinese, option=value") << QStringList{"--lang=zh", "handshake"} << "zh";
        QTest::newRow("after the command") << QStringList{"handshake", "--lang", "en"} << "en";
    }
    void language() {
        QFETCH(QStringList, args);
        QString error;
        const auto a = Cli::parse(args, &error);
        QVERIFY2(a, qPrintable(error));
        QTEST(a->language, "language");
    }

    void refuses() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QString error;
        // Parsing must fail, and the error must contain the row's message. The actual error text
        // is shown on a mismatch.
        QVERIFY(!Cli::parse(args, &error));
        QVERIFY2(error.contains(message), qPrintable(error));
    }

    // Every request can be named: no name is one of the tool's commands, and
    // names and aliases are unique.
    void requestNamesAreReachable() {
        QSet<QString> seen;
        for (const Cli::Entry &e : Cli::entries()) {
            // A request name equal to a command word would be read as that command, so each name
            // is checked against commandWords().
            QVERIFY2(!Cli::commandWords().contains(e.name), qPrintable(e.name));
            QVERIFY2(!seen.contains(e.name), qPrintable(e.name));
            seen.insert(e.name);
            // Comparing addresses checks that find returns the very entry held by entries(), not
            // another entry with the same name.
            QCOMPARE(Cli::find(e.name), &e);
            // Names must be lowercase letters and digits joined by single hyphens:
            // "set-initial-speed" matches, while "Set_Speed" or "a--b" do not.
            static const QRegularExpression kebab(QStringLiteral("^[a-z0-9]+(-[a-z0-9]+)*$"));
            QVERIFY2(kebab.match(e.name).hasMatch(), qPrintable(e.name));
        }
    }

    // Which frame read after a request is its reply.
    void awaitsTheReply_data() {
        QTest::addColumn<QByteArray>("request"); // the frame as written
        QTest::addColumn<bool>("echoLine");
        QTest::addColumn<bool>("differs");
        QTest::addColumn<Ins>("frames");
        QTest::addColumn<int>("replyAt"); // index of the frame taken, -1: none
        QTest::addColumn<Cli::Awaited::Verdict>("verdict");

        // Wire::rtu and Wire::ascii frame the same payload two ways. The first byte is the address
        // and the second the code, which the rows "other address" and "other code" vary.
        const QByteArray speed = Wire::rtu(bytes({1, 0x36, 0}));
        const QByteArray speedReply = Wire::rtu(bytes({1, 0x36, 4, 0, 0, 3, 0xE8}));
        const QByteArray hand = Wire::rtu(bytes({1, 0x20, 0}));
        const QByteArray baud = Wire::rtu(bytes({5, 0x23, 0}));
        const QByteArray baudReply = Wire::rtu(bytes({5, 0x23, 1, 6}));
        using V = Cli::Awaited::Verdict;
        // In "echo then reply" a frame marked Echo gives no verdict and is passed over, so the
        // reply at index 1 is taken.
        QTest::newRow("good reply")
            << speed << false << false << Ins{{'g', speedReply}} << 0 << V::Reply;
        QTest::newRow("echo then reply")
            << speed << false << false << Ins{{'e', speed}, {'g', speedReply}} << 1 << V::Reply;
        // A frame from another address or with another code, or one failing its checksum, leaves
        // the verdict Other, and no reply is taken.
        QTest::newRow("other address")
            << speed << false << false << Ins{{'g', Wire::rtu(bytes({2, 0x36, 4, 0, 0, 0, 1}))}}
            << -1 << V::Other;
        QTest::newRow("other code")
            << speed << false << false << Ins{{'g', Wire::rtu(bytes({1, 0x37, 4, 0, 0, 0, 1}))}}
            << -1 << V::Other;
        QTest::newRow("checksum failed")
            << speed << false << false << Ins{{'c', Wire::badCrc(bytes({1, 0x36, 4, 0, 0, 0, 1}))}}
            << -1 << V::Other;
        QTest::newRow("exception")
            << speed << false << false << Ins{{'g', Wire::rtu(bytes({1, 0xB6, 1, 3}))}} << 0
            << V::Exception;
        // Without an echoing line, a frame equal to the request is accepted as the handshake's
        // reply.
        QTest::newRow("handshake acknowledged with its own bytes")
            << hand << false << false << Ins{{'g', hand}} << 0 << V::Reply;
        // With echoLine set, the first copy of the request is taken as the line's echo, so only a
        // second copy counts.
        QTest::newRow("echoing line: a lone copy proves nothing")
            << hand << true << false << Ins{{'g', hand}} << -1 << V::Other;
        QTest::newRow("echoing line: the second copy is the reply")
            << hand << true << false << Ins{{'g', hand}, {'g', hand}} << 1 << V::Reply;
        QTest::newRow("echoing line: echo marked, then the reply")
            << hand << true << false << Ins{{'e', hand}, {'g', hand}} << 1 << V::Reply;
        // With differs set, the reply must not equal the request: two copies of the request give
        // no hit, while a frame with another payload does.
        QTest::newRow("scan: a copy of the request is never a hit")
            << baud << false << true << Ins{{'g', baud}, {'g', baud}} << -1 << V::Other;
        QTest::newRow("scan: the reply with its rate code")
            << baud << false << true << Ins{{'g', baud}, {'g', baudReply}} << 1 << V::Reply;
        QTest::newRow("ascii reply to an ascii request")
            << Wire::ascii(bytes({1, 0x36, 0})) << false << false
            << Ins{{'g', Wire::ascii(bytes({1, 0x36, 4, 0, 0, 3, 0xE8}))}} << 0 << V::Reply;
        // The request goes to address 0, and a reply from address 7 is still accepted.
        QTest::newRow("address query: any address answers")
            << Wire::rtu(bytes({0, 0x21, 0})) << false << false
            << Ins{{'g', Wire::rtu(bytes({7, 0x21, 1, 7}))}} << 0 << V::Reply;
        QTest::newRow("register read: function 03 reply")
            << Wire::rtu(bytes({1, 3, 0, 0x36, 0, 2})) << false << false
            << Ins{{'g', Wire::rtu(bytes({1, 3, 4, 0, 0, 3, 0xE8}))}} << 0 << V::Reply;
    }
    void awaitsTheReply() {
        QFETCH(QByteArray, request);
        QFETCH(bool, echoLine);
        QFETCH(bool, differs);
        QFETCH(Ins, frames);
        QFETCH(int, replyAt);
        QFETCH(Cli::Awaited::Verdict, verdict);
        // differs is a public field, set after awaiting() has built the matcher from the sent
        // request.
        Cli::Awaited a = Cli::awaiting(sent(request), echoLine);
        a.differs = differs;
        int at = -1;
        Cli::Awaited::Verdict got = Cli::Awaited::Other;
        // Frames are fed in order until the first verdict that is not Other. If none matches, at
        // stays -1 and got keeps the last Other, as in "other address".
        for (int i = 0; i < frames.size() && at < 0; ++i) {
            // Any letter other than g, e or c becomes Noise.
            const Records::Kind kind = frames[i].kind == 'g'   ? Records::Kind::Good
                                       : frames[i].kind == 'e' ? Records::Kind::Echo
                                       : frames[i].kind == 'c' ? Records::Kind::ChecksumFailed
                                                               : Records::Kind::Noise;
            // take() is called once per frame and keeps state between calls, as the echoing-line
            // rows need for their second copy.
            got = a.take(frame(Records::Direction::Received, kind, frames[i].bytes));
            if (got != Cli::Awaited::Other)
                at = i;
        }
        QCOMPARE(at, replyAt);
        QCOMPARE(got, verdict);
    }

    // Members come out in the order they were added, each value as JSON.
    void jsonObjectKeepsItsMembersInOrder_data() {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QByteArray>("expected");
        using Cli::JsonObject;
        // An empty object writes as "{}", not as an empty byte array.
        QTest::newRow("no members") << JsonObject().bytes() << QByteArray("{}");
        // Builder calls return the object so they chain, and members come out in call order ("z"
        // before "a"), unlike QJsonObject, which sorts its keys.
        QTest::newRow("keys not sorted")
            << JsonObject().number("z", -1).text("a", "x").boolean("m", false).bytes()
            << QByteArray("{\"z\":-1,\"a\":\"x\",\"m\":false}");
        QTest::newRow("text escaped, UTF-8")
            << JsonObject().text("caption", QStringLiteral("查询:\"a\"\\\n")).bytes()
            << QByteArray("{\"caption\":\"查询:\\\"a\\\"\\\\\\n\"}");
        // json() inserts its argument verbatim, so "null" and the preformatted 1.500 appear
        // unquoted. jsonArray joins objects that were already written.
        QTest::newRow("nested objects in an array, null, a fraction")
            << JsonObject()
                   .json("values", Cli::jsonArray({JsonObject().text("name", "speed").bytes(),
                                                   JsonObject().boolean("on", true).bytes()}))
                   .json("alias", "null")
                   .json("reply_ms", QByteArray::number(1.5, 'f', 3))
                   .bytes()
            << QByteArray("{\"values\":[{\"name\":\"speed\"},{\"on\":true}],\"alias\":null,\"reply_"
                          "ms\":1.500}");
        QTest::newRow("empty array") << JsonObject().json("choices", Cli::jsonArray({})).bytes()
                                     << QByteArray("{\"choices\":[]}");
    }
    void jsonObjectKeepsItsMembersInOrder() {
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, expected);
        // The exact bytes are compared first, then parsed with QJsonDocument to prove they are
        // valid JSON as well.
        QCOMPARE(written, expected);
        QJsonParseError error;
        QVERIFY2(QJsonDocument::fromJson(written, &error).isObject(),
                 qPrintable(error.errorString()));
    }

    void jsonLinesParse_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("withValue");
        QTest::newRow("chinese caption, value") << QStringLiteral("查询运动速度:") << true;
        // The control character \x01 must be escaped for the line to parse.
        QTest::newRow("quotes, backslash, control") << QStringLiteral("a\"b\\c\n\x01") << false;
        // A character outside the basic plane is a surrogate pair in QString and must survive the
        // round trip through UTF-8.
        QTest::newRow("outside the basic plane") << QStringLiteral("𝄞 note") << false;
    }
    void jsonLinesParse() {
        QFETCH(QString, caption);
        QFETCH(bool, withValue);
        // The payload's first two bytes give the expected "address" 01 and "code" 36.
        Records::Record r = frame(Records::Direction::Received, Records::Kind::Good,
                                  Wire::rtu(bytes({1, 0x36, 4, 0xFF, 0xFE, 0xEE, 0x90})));
        r.caption = caption;
        // With timeUs 1500 and 500 passed as jsonLine's third argument, elapsed_us is expected to
        // be 1500 − 500 = 1000.
        r.timeUs = 1500;
        if (withValue) {
            // Only with a reply set is value a JSON number. Without one, the value column is
            // expected to be an empty string.
            r.reply = Receive::Reply{};
            r.reply->value = -70000;
        }
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(Cli::jsonLine(r, 0, 500), &error);
        QVERIFY2(doc.isObject(), qPrintable(error.errorString()));
        const QJsonObject o = doc.object();
        // Every name from Records::columnNames() must appear as a key, so the JSON lines carry
        // every log column.
        for (const QString &column : Records::columnNames())
            QVERIFY2(o.contains(column), qPrintable(column));
        QCOMPARE(o.value(QStringLiteral("caption")).toString(), caption);
        QCOMPARE(o.value(QStringLiteral("elapsed_us")).toInteger(), 1000);
        QCOMPARE(o.value(QStringLiteral("kind")).toString(), QStringLiteral("good"));
        QCOMPARE(o.value(QStringLiteral("address")).toString(), QStringLiteral("01"));
        QCOMPARE(o.value(QStringLiteral("code")).toString(), QStringLiteral("36"));
        if (withValue) {
            QVERIFY(o.value(QStringLiteral("value")).isDouble());
            QCOMPARE(o.value(QStringLiteral("value")).toInteger(), -70000);
        } else {
            QCOMPARE(o.value(QStringLiteral("value")).toString(), QString());
        }
    }
};

// QTEST_APPLESS_MAIN creates no application object. None of these tests runs an event loop.
QTEST_APPLESS_MAIN(TestCtlArgs)
#include "tst_ctlargs.moc"
