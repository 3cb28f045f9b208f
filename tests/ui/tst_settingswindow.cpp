// The "控制器" menu against the in-process simulated controller: a read fills
// the table and the queried-value fields, a compare marks the rows that
// differ, a write changes only those and reads each back, a bad file sends
// nothing, and a change of address is confirmed and followed by Text23.
#include "commands/controllersettings.h"
#include "commands/language.h"
#include "transport/routedlink.h"
#include "sim/simlink.h"
#include "ui/frmmain.h"
#include "ui/settingspanel.h"
#include "windowfixture.h"

#include <QAction>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>

using Fixture::child;
using Fixture::click;
namespace CS = ControllerSettings;

namespace {

// Drives the settings menu of a full main window through a bench whose port name is routed to an
// in-process simulated controller, so every read, compare and write reaches that controller and
// its state can be checked directly. Bench builds the window and offers helpers: choose() triggers
// a menu action and waits for the panel's jobEnded signal, and cell(), marked() and field() read
// the outcome back from the table and the line edits. writeFile() produces a settings file of
// factory values plus one edit. The file choice and the yes/no question are replaced by lambdas,
// so no dialog opens.
const QString Device = QStringLiteral("simulated-T3208");

struct Bench {
    Bench() {
        sim = new SimLink;
        // A short reply delay keeps the jobs quick; cancelStopsTheRead raises it so a read is
        // still running when Cancel is clicked.
        sim->setReplyDelay(1);
        // The routed link hands traffic for the Device name to the simulator and the rest to a
        // real port link, so the window can open Device like any other port.
        auto *link = new RoutedLink(new PortLink);
        link->route(Device, sim);
        w = std::make_unique<FrmMain>(Fixture::com1(Device), link);
        w->show();
        click(*w, QStringLiteral("Command32"));
    }
    // Chooses a menu item and waits until the panel shows the outcome.
    bool choose(const char *item, int waitMs = 20000) {
        // The spy is set up before the trigger so a job that ends at once is still caught.
        QSignalSpy ended(w->settingsPanel(), &SettingsPanel::jobEnded);
        child<QAction>(*w, QString::fromLatin1(item))->trigger();
        // A job that is not busy right after the trigger never started, for example when the file
        // was rejected, so there is nothing to wait for.
        if (!w->settingsPanel()->busy())
            return false;
        const bool ok = ended.wait(waitMs);
        w->settle();
        return ok;
    }
    QString cell(const char *setting, int column) {
        // Rows are found by setting name through CS::indexOf. Judging by the tests, column 1 holds
        // the value read, column 2 the file's value and column 3 the status text.
        const int row = CS::indexOf(QString::fromLatin1(setting));
        return child<QTableWidget>(*w, QStringLiteral("SettingsTable"))->item(row, column)->text();
    }
    bool marked(const char *setting) {
        const int row = CS::indexOf(QString::fromLatin1(setting));
        // The difference mark is a bool stored under Qt::UserRole on the status column, not
        // something in its text.
        return child<QTableWidget>(*w, QStringLiteral("SettingsTable"))
            ->item(row, 3)
            ->data(Qt::UserRole)
            .toBool();
    }
    QString field(const char *name) { return child<QLineEdit>(*w, QString::fromLatin1(name))->text(); }
    SimController &controller() { return *sim->controller(); }
    SimLink *sim;
    std::unique_ptr<FrmMain> w;
};

// A settings file of the simulated controller's factory values with `edit` applied.
QString writeFile(const QTemporaryDir &dir, const std::function<void(CS::File &)> &edit) {
    CS::File f;
    f.saved = QDateTime::currentDateTime();
    f.port = Device;
    // Address 1, which the read shows as "01" in readFillsTableAndFields.
    f.values[0] = QByteArray(1, char(1));
    f.values[1] = QByteArray(1, char(6));
    const QList<quint32> motion = {100, 10000, 1000, 10000, 10000, 10000};
    for (int i = 0; i < 6; ++i)
        f.values[2 + i] = QByteArray::fromHex(QByteArray::number(motion[i], 16).rightJustified(8, '0'));
    // All 32 io-rule slots start empty, the state the read shows as "(无)".
    for (int p = 0; p < 32; ++p)
        f.values[8 + p] = QByteArray();
    edit(f);
    const QString path = dir.filePath(QStringLiteral("bench.json"));
    // qFatal aborts the whole test binary, because no test can go on without its file.
    if (!CS::save(path, f, nullptr))
        qFatal("cannot save");
    return path;
}

} // namespace

class TestSettingsWindow : public QObject {
    Q_OBJECT
private slots:
    // Installing the zh language makes the status strings come out in Chinese, which the
    // comparisons below expect.
    void initTestCase() { Language::install(*QCoreApplication::instance(), QStringLiteral("zh")); }

    void readFillsTableAndFields() {
        Bench b;
        QVERIFY(b.w->portOpen());
        QCOMPARE(b.controller().profile().maxSpeed, 10000u);
        QVERIFY(b.choose("SettingsRead"));
        QCOMPARE(b.cell("address", 1), QStringLiteral("01"));
        QCOMPARE(b.cell("baud", 1), QStringLiteral("9600"));
        QCOMPARE(b.cell("max-speed", 1), QStringLiteral("10000"));
        QCOMPARE(b.cell("io-rule 00101", 1), QStringLiteral("(无)"));
        QCOMPARE(b.cell("max-speed", 3), QStringLiteral("已读取"));
        // The replies went through the receive decoder: the six queried fields.
        QCOMPARE(b.field("Text26").trimmed(), QStringLiteral("10000"));
        QCOMPARE(b.field("Text27").trimmed(), QStringLiteral("100"));
        QCOMPARE(b.field("Text25").trimmed(), QStringLiteral("1000"));
    }

    void compareMarksDifferingRows() {
        QTemporaryDir dir;
        Bench b;
        const QString path = writeFile(dir, [](CS::File &f) {
            f.values[3] = QByteArray::fromHex("00004E20"); // max-speed 20000
            // The row after the eighth value belongs to io-rule 5, named "io-rule 00101" in the
            // table.
            f.values[8 + 5] = QByteArray::fromHex("310400002710");
        });
        // Replaces the file dialog: any open or save request gets this path.
        b.w->chooseFile = [&](bool, const QString &, const QString &) { return path; };
        QVERIFY(b.choose("SettingsCompare"));
        QVERIFY(b.marked("max-speed"));
        QVERIFY(b.marked("io-rule 00101"));
        QVERIFY(!b.marked("initial-speed"));
        QCOMPARE(b.cell("max-speed", 2), QStringLiteral("20000"));
        QCOMPARE(b.cell("max-speed", 3), QStringLiteral("不同"));
        QCOMPARE(b.cell("end-speed", 3), QStringLiteral("相同"));
        // Comparing writes nothing.
        QCOMPARE(b.controller().profile().maxSpeed, 10000u);
    }

    void writeChangesWhatDiffersAndReadsBack() {
        QTemporaryDir dir;
        Bench b;
        // This fault keeps the acceleration write from taking effect, so its read-back still gives
        // the factory 10000.
        b.controller().setWriteFault(0x2B, -1, SimController::WriteFault::Stuck);
        const QString path = writeFile(dir, [](CS::File &f) {
            f.values[3] = QByteArray::fromHex("00004E20");  // max-speed 20000
            f.values[5] = QByteArray::fromHex("00000BB8");  // acceleration 3000: stuck
            f.values[8 + 5] = QByteArray::fromHex("310400002710");
        });
        b.w->chooseFile = [&](bool, const QString &, const QString &) { return path; };
        int asked = 0;
        // Each confirmation is counted and answered yes. The comma expression returns true after
        // the increment.
        b.w->ask = [&](const QString &, const QString &) { return ++asked, true; };
        QVERIFY(b.choose("SettingsWrite"));
        QCOMPARE(asked, 0); // neither address nor rate changes
        QCOMPARE(b.controller().profile().maxSpeed, 20000u);
        QCOMPARE(b.controller().ioRule(5), QByteArray::fromHex("310400002710"));
        QCOMPARE(b.cell("max-speed", 3), QStringLiteral("已写入并核对"));
        // A write that does not verify reports the value read back and leaves the row marked,
        // unlike max-speed.
        QCOMPARE(b.cell("acceleration", 3), QStringLiteral("未生效: 读回 10000"));
        QVERIFY(b.marked("acceleration"));
        QCOMPARE(b.cell("initial-speed", 3), QStringLiteral("相同"));
    }

    void badFileSendsNothing() {
        QTemporaryDir dir;
        Bench b;
        const QString path = dir.filePath(QStringLiteral("bad.json"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The JSON breaks off after a key, so parsing fails and the message names the line it
        // failed on.
        f.write("{\"format\": \"t3208-settings/1\", \"max-speed\": ");
        f.close();
        b.w->chooseFile = [&](bool, const QString &, const QString &) { return path; };
        QSignalSpy shown(b.w.get(), &FrmMain::messageShown);
        // The sent counter is taken before the trigger so any frame caused by the trigger shows as
        // a difference.
        const qint64 sentBefore = b.w->sent().count;
        child<QAction>(*b.w, QStringLiteral("SettingsWrite"))->trigger();
        // The job must be refused before it starts, not started and then failed.
        QVERIFY(!b.w->settingsPanel()->busy());
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().first().toString().contains(QStringLiteral("line 1")));
        b.w->settle();
        QCOMPARE(b.w->sent().count, sentBefore);
    }

    void addressChangeIsConfirmedAndFollowed() {
        QTemporaryDir dir;
        Bench b;
        const QString path = writeFile(dir, [](CS::File &f) { f.values[0] = QByteArray("\x1F"); });
        b.w->chooseFile = [&](bool, const QString &, const QString &) { return path; };
        QStringList questions;
        // Records each question's text and answers yes, so the address write goes ahead.
        b.w->ask = [&](const QString &text, const QString &) { return questions << text, true; };
        QVERIFY(b.choose("SettingsWrite"));
        QCOMPARE(questions.size(), 1);
        QVERIFY(questions.first().contains(QStringLiteral("1F")));
        QCOMPARE(b.controller().address(), quint8(0x1F));
        // The address field moves to the new address, so later commands reach the controller at
        // 1F.
        QCOMPARE(b.field("Text23"), QStringLiteral("1F"));
        QCOMPARE(b.cell("address", 3), QStringLiteral("已写入并核对"));
        // Declined: the address is left alone and the row says so.
        const QString back = writeFile(dir, [](CS::File &f) { f.values[0] = QByteArray("\x02"); });
        b.w->ask = [&](const QString &, const QString &) { return false; };
        QVERIFY(b.choose("SettingsWrite"));
        QCOMPARE(b.controller().address(), quint8(0x1F));
        // The refused row keeps its difference and says it was not written.
        QCOMPARE(b.cell("address", 3), QStringLiteral("不同, 未写入"));
    }

    void cancelStopsTheRead() {
        Bench b;
        b.sim->setReplyDelay(60);
        QSignalSpy ended(b.w->settingsPanel(), &SettingsPanel::jobEnded);
        child<QAction>(*b.w, QStringLiteral("SettingsRead"))->trigger();
        // Waits long enough for the read to be under way but, with the longer delay, not finished.
        QTest::qWait(150);
        click(*b.w, QStringLiteral("SettingsCancel"));
        QVERIFY(ended.wait(5000));
        QVERIFY(!b.w->settingsPanel()->busy());
        // The last io-rule row has no status, so the read stopped before it reached that row.
        QVERIFY(b.cell("io-rule 11111", 3).isEmpty());
        QVERIFY(child<QAction>(*b.w, QStringLiteral("SettingsRead"))->isEnabled());
    }
};

QTEST_MAIN(TestSettingsWindow)
#include "tst_settingswindow.moc"
