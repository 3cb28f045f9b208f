/*
 * Drives a SettingsJob from the window's controller menu and shows what it reports in a table
 * inside a dock. A menu action picks a mode, and start() checks the port and the address in
 * Text23, clears the table and hands the job a read or write request on the session's thread. The
 * job answers through settingDone (showOutcome), progress and ended, all queued back to this
 * thread. m_outcomes and the table rows share the index order of ControllerSettings::all(), and
 * m_busy blocks a second job until ended() clears it. Save writes a file from the collected values
 * only after a full read, while Compare and Write show the file's values beside the controller's.
 */
#include "ui/settingspanel.h"

#include "codec/framing.h"
#include "codec/hextext.h"
#include "codec/number.h"
#include "link/session.h"
#include "ui/codetexts.h"
#include "ui/frmmain.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDockWidget>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace CS = ControllerSettings;
using Ending = SettingsJob::Ending;

namespace {

// The settings as the window names them, in the order of ControllerSettings::all().
constexpr const char *kNames[] = {
    QT_TRANSLATE_NOOP("SettingsPanel", "地址"),   QT_TRANSLATE_NOOP("SettingsPanel", "波特率"),
    QT_TRANSLATE_NOOP("SettingsPanel", "初速度"), QT_TRANSLATE_NOOP("SettingsPanel", "最大速度"),
    QT_TRANSLATE_NOOP("SettingsPanel", "末速度"), QT_TRANSLATE_NOOP("SettingsPanel", "加速度"),
    QT_TRANSLATE_NOOP("SettingsPanel", "减速度"), QT_TRANSLATE_NOOP("SettingsPanel", "归零速度"),
};

// An IO rule is named by its key after a translated prefix; every other setting takes kNames[i],
// so a setting that is not an IoRule must sit at an index below kNames' eight entries.
QString settingName(int i) {
    const CS::Setting &s = CS::all()[std::size_t(i)];
    if (s.kind == CS::Kind::IoRule)
        return QCoreApplication::translate("SettingsPanel", "IO取代 %1").arg(s.key);
    return QCoreApplication::translate("SettingsPanel", kNames[i]);
}

// An absent value (no reply, or none in the file) shows as empty text. An IoRule whose display
// text is empty shows "(无)", so a rule that was read can be told from one that is missing.
QString valueText(int i, const std::optional<QByteArray> &v) {
    if (!v)
        return {};
    const CS::Setting &s = CS::all()[std::size_t(i)];
    const QString t = CS::displayText(s, *v);
    if (s.kind == CS::Kind::IoRule && t.isEmpty())
        return QCoreApplication::translate("SettingsPanel", "(无)");
    return t;
}

// The table's columns in order. clearTable and showOutcome walk the ranges Controller..State and
// Name..State, so State must stay last.
enum Column { Name, Controller, InFile, State };

} // namespace

SettingsPanel::SettingsPanel(FrmMain *window, Session *session)
    : QWidget(nullptr), m_window(window), m_session(session), m_job(nullptr) {
    setObjectName(QStringLiteral("SettingsPanel"));
    // The job lives where the session does, as its child, and talks to it directly.
    QMetaObject::invokeMethod(
        session, [this, session] { m_job = new SettingsJob(session, session); },
        session->thread() == thread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection);
    // The blocking or direct call above has already set m_job here. The connections are queued
    // because the job emits on the session's thread.
    connect(m_job, &SettingsJob::settingDone, this, &SettingsPanel::showOutcome,
            Qt::QueuedConnection);
    connect(m_job, &SettingsJob::ended, this, &SettingsPanel::ended, Qt::QueuedConnection);
    connect(
        m_job, &SettingsJob::progress, this,
        [this](int done, int planned) {
            // A maximum of at least 1 keeps the bar off the 0..0 range, which QProgressBar draws
            // as a busy indicator. done is clamped so it never passes the maximum.
            m_progress->setMaximum(std::max(planned, 1));
            m_progress->setValue(std::min(done, planned));
        },
        Qt::QueuedConnection);

    m_table = new QTableWidget(CS::Count, 4, this);
    m_table->setObjectName(QStringLiteral("SettingsTable"));
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Every cell gets an item at once, so item(row, col) never returns null elsewhere in this
    // panel.
    for (int row = 0; row < CS::Count; ++row)
        for (int col = 0; col < 4; ++col)
            m_table->setItem(row, col, new QTableWidgetItem);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("SettingsProgress"));
    m_progress->setRange(0, CS::Count);
    m_progress->setValue(0);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("SettingsCancel"));
    CodeTexts::bind(m_cancel, "SettingsPanel", QT_TRANSLATE_NOOP("SettingsPanel", "取消"));
    // Cancel is usable only while a job runs: start() enables it and ended() disables it.
    m_cancel->setEnabled(false);
    connect(m_cancel, &QPushButton::clicked, this, &SettingsPanel::cancel);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("SettingsSummary"));
    m_summary->setWordWrap(true);
    auto *bar = new QHBoxLayout;
    bar->addWidget(m_progress, 1);
    bar->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_table, 1);
    layout->addLayout(bar);
    layout->addWidget(m_summary);

    // setWidget reparents this panel, which was built without a parent, into the dock that the
    // window owns.
    m_dock = new QDockWidget(window);
    m_dock->setObjectName(QStringLiteral("SettingsDock"));
    CodeTexts::bind(m_dock, "SettingsPanel", QT_TRANSLATE_NOOP("SettingsPanel", "控制器设置"));
    m_dock->setWidget(this);
    window->addDockWidget(Qt::RightDockWidgetArea, m_dock);
    // The window fills a small screen by itself: the panel first appears as
    // a window of its own over the window's right side, and may be docked.
    m_dock->setFloating(true);
    // Hidden until start() shows it for the first job.
    m_dock->hide();

    QMenu *menu = window->menuBar()->addMenu(QString());
    menu->setObjectName(QStringLiteral("ControllerMenu"));
    CodeTexts::bind(menu, "SettingsPanel", QT_TRANSLATE_NOOP("SettingsPanel", "控制器"));
    // Each menu entry is given as its object name, its source text and the slot it triggers.
    const std::array<std::tuple<const char *, const char *, void (SettingsPanel::*)()>, 4> items{{
        {"SettingsRead", QT_TRANSLATE_NOOP("SettingsPanel", "读取全部设置"), &SettingsPanel::readAll},
        {"SettingsSave", QT_TRANSLATE_NOOP("SettingsPanel", "保存设置..."),
         &SettingsPanel::saveToFile},
        {"SettingsCompare", QT_TRANSLATE_NOOP("SettingsPanel", "与文件比较..."),
         &SettingsPanel::compareWithFile},
        {"SettingsWrite", QT_TRANSLATE_NOOP("SettingsPanel", "写入设置..."),
         &SettingsPanel::writeFile},
    }};
    for (const auto &[name, text, slot] : items) {
        QAction *a = menu->addAction(QString());
        a->setObjectName(QString::fromLatin1(name));
        CodeTexts::bind(a, "SettingsPanel", text);
        connect(a, &QAction::triggered, this, slot);
        // Kept so that start() and ended() can disable and re-enable all four entries together
        // while a job runs.
        m_actions << a;
    }
    // clearTable sizes m_outcomes to CS::Count before retranslateTable reads it.
    clearTable();
    retranslateTable();
}

SettingsPanel::~SettingsPanel() = default;

// Names, headers and state texts are translated again. The Controller and File columns hold values
// and are left as they are.
void SettingsPanel::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        retranslateTable();
    QWidget::changeEvent(event);
}

void SettingsPanel::retranslateTable() {
    m_table->setHorizontalHeaderLabels(
        {tr("设置"), tr("控制器"), tr("文件"), tr("状态")});
    for (int row = 0; row < CS::Count; ++row) {
        m_table->item(row, Name)->setText(settingName(row));
        if (row < m_outcomes.size())
            m_table->item(row, State)->setText(stateText(row, m_outcomes[row]));
    }
}

// Called by start() after m_mode is set, so the File column is filled only for Compare and Write.
// Read and Save leave it empty even when an earlier file is still loaded.
void SettingsPanel::clearTable() {
    m_outcomes = QList<SettingsJob::Outcome>(CS::Count);
    for (int row = 0; row < CS::Count; ++row) {
        for (int col = Controller; col <= State; ++col) {
            m_table->item(row, col)->setText(QString());
            m_table->item(row, col)->setData(Qt::BackgroundRole, QVariant());
        }
        m_table->item(row, Name)->setData(Qt::BackgroundRole, QVariant());
        // A row's values are those of m_file->values[row], which is indexed the same way as all().
        const bool inFile = m_file && (m_mode == Mode::Compare || m_mode == Mode::Write);
        if (inFile)
            m_table->item(row, InFile)->setText(valueText(row, m_file->values[row]));
    }
    m_summary->clear();
}

// In Compare mode a plain read is judged against the file: an equal optional gives "相同", anything
// else "不同". Outside Compare mode the row just says it was read.
QString SettingsPanel::stateText(int index, const SettingsJob::Outcome &o) const {
    const bool compared = m_file && m_mode == Mode::Compare;
    switch (o.ending) {
    case Ending::Pending:
        return {};
    case Ending::Read:
        if (compared)
            return o.controller == m_file->values[index] ? tr("相同") : tr("不同");
        return tr("已读取");
    case Ending::Unchanged:
        return tr("相同");
    case Ending::Written:
        return tr("已写入并核对");
    case Ending::Refused:
        // The refusing error code shown as two hex digits.
        return tr("被拒绝 (错误码 %1)").arg(HexText::pair(o.error));
    case Ending::DidNotStick:
        // The value read back after the write, as valueText renders it.
        return tr("未生效: 读回 %1").arg(valueText(index, o.after));
    case Ending::NoReply:
        return tr("无应答");
    case Ending::NotAsked:
        return tr("不同, 未写入");
    }
    // Reached only for a value outside the listed endings.
    return {};
}

// Indexes outside 0..Count-1 are ignored. Otherwise the outcome is stored, and the row's value,
// state and mark are redrawn.
void SettingsPanel::showOutcome(int index, const SettingsJob::Outcome &o) {
    if (index < 0 || index >= CS::Count)
        return;
    m_outcomes[index] = o;
    m_table->item(index, Controller)->setText(valueText(index, o.controller));
    m_table->item(index, State)->setText(stateText(index, o));
    // A row is marked red when, in Compare or Write with a file, the controller's value is known
    // and differs from the file's and the ending is not Written, or when the ending is a failure.
    // Example: Compare with controller 05 and file 06, ending Read, gives a marked row reading
    // "不同".
    const bool differs =
        (m_file && (m_mode == Mode::Compare || m_mode == Mode::Write) && o.controller &&
         o.controller != m_file->values[index] && o.ending != Ending::Written) ||
        o.ending == Ending::Refused || o.ending == Ending::DidNotStick ||
        o.ending == Ending::NoReply;
    const QVariant mark = differs ? QVariant(QColor(255, 215, 215)) : QVariant();
    for (int col = Name; col <= State; ++col)
        m_table->item(index, col)->setData(Qt::BackgroundRole, mark);
    // The mark is stored on the item so that ended() counts differing rows from the table without
    // judging them again.
    m_table->item(index, State)->setData(Qt::UserRole, differs);
}

std::optional<CS::File> SettingsPanel::chooseAndLoad(const QString &title) {
    const QString path = m_window->chooseFile(false, title, tr("设置文件(*.json);;所有文件(*.*)"));
    // An empty path means the dialog was cancelled, which returns nothing and shows no message.
    if (path.isEmpty())
        return std::nullopt;
    QString error;
    auto f = CS::load(path, &error);
    // A file that fails to load is reported and nullopt is returned, so the caller starts no job.
    if (!f)
        m_window->message(tr("设置文件有误, 未发送任何请求:\n%1").arg(error));
    return f;
}

void SettingsPanel::readAll() {
    if (m_busy)
        return;
    m_mode = Mode::Read;
    start(Mode::Read);
}

// The port is checked before the dialog, so the user is not asked for a path when no job could
// run.
void SettingsPanel::saveToFile() {
    if (m_busy)
        return;
    if (!m_session->isOpen()) {
        m_window->message(tr("串口未打开"));
        return;
    }
    const QString path =
        m_window->chooseFile(true, tr("保存设置"), tr("设置文件(*.json);;所有文件(*.*)"));
    if (path.isEmpty())
        return;
    if (QFileInfo::exists(path) && !m_window->ask(tr("是否覆盖文件？"), tr("保存设置")))
        return;
    // Kept for ended(), which writes the file only once every setting has been read.
    m_savePath = path;
    start(Mode::Save);
}

void SettingsPanel::compareWithFile() {
    if (m_busy)
        return;
    auto f = chooseAndLoad(tr("与文件比较"));
    if (!f)
        return;
    // m_file is replaced only by a file that loaded; after a cancelled dialog the previous file
    // stays.
    m_file = std::move(f);
    start(Mode::Compare);
}

void SettingsPanel::writeFile() {
    if (m_busy)
        return;
    auto f = chooseAndLoad(tr("写入设置"));
    if (!f)
        return;
    m_file = std::move(f);
    SettingsJob::WriteOptions o;
    // The address and the baud rate change only when the user agrees.
    const auto here = Number::h8(m_window->findChild<QLineEdit *>(QStringLiteral("Text23"))->text());
    // The file's address is the first byte of setting 0, and its baud rate code is the first byte
    // of setting 1.
    const quint8 fileAddress = quint8(m_file->values[0]->at(0));
    // Asked only when Text23 parses and differs. Example: Text23 "01" and a file address of 02 ask
    // about changing 01 to 02. Otherwise withAddress keeps its WriteOptions default.
    if (here.ok() && *here.value != fileAddress)
        o.withAddress = m_window->ask(tr("文件中的地址为 %1, 控制器现在的地址为 %2。是否更改控制器的地址？")
                                          .arg(HexText::pair(fileAddress), HexText::pair(*here.value)),
                                      tr("写入设置"));
    const QString rateNow = m_window->findChild<QComboBox *>(QStringLiteral("Combo2"))->currentText();
    const auto fileRate = CS::baudOfCode(quint8(m_file->values[1]->at(0)));
    // Compared as text with Combo2's current entry. If the code maps to no rate, nothing is asked.
    if (fileRate && QString::number(*fileRate) != rateNow)
        o.withBaud = m_window->ask(tr("文件中的波特率为 %1, 串口现在为 %2。是否更改控制器的波特率？")
                                       .arg(*fileRate)
                                       .arg(rateNow),
                                   tr("写入设置"));
    start(Mode::Write, o);
}

void SettingsPanel::cancel() {
    if (!m_busy)
        return;
    // Runs on the job's thread. The job then reports through ended(), and m_busy stays true until
    // it does.
    QMetaObject::invokeMethod(m_job, [job = m_job] { job->cancel(); });
}

void SettingsPanel::start(Mode mode, const SettingsJob::WriteOptions &options) {
    if (!m_session->isOpen()) {
        m_window->message(tr("串口未打开"));
        return;
    }
    const QString addressText = m_window->findChild<QLineEdit *>(QStringLiteral("Text23"))->text();
    const auto address = Number::h8(addressText);
    // The address must parse as one hex byte and not be 00, so "00" or text that does not parse
    // starts nothing.
    if (!address.ok() || *address.value == 0) {
        m_window->message(tr("地址 \"%1\" 不是控制器的地址 (01 到 FF)").arg(addressText));
        return;
    }
    m_mode = mode;
    SettingsJob::Target target;
    target.address = *address.value;
    target.mode = Framing::protocolFromText(
        m_window->findChild<QComboBox *>(QStringLiteral("Combo7"))->currentText());
    // Cleared after m_mode is set, because clearTable fills the File column according to the mode.
    clearTable();
    if (!m_dock->isVisible()) {
        if (m_dock->isFloating()) {
            const QRect area = m_window->geometry();
            const QSize size(std::min(560, area.width()), std::min(640, area.height()));
            // At most 560 by 640, its right edge on the window's right edge and 40 px below its
            // top. Example: a window of 800 by 600 at (100,100) gives 560 by 600 at (339,140).
            m_dock->setGeometry(QRect(area.topRight() - QPoint(size.width(), -40), size));
        }
        m_dock->show();
    }
    m_busy = true;
    m_cancel->setEnabled(true);
    for (QAction *a : m_actions)
        a->setEnabled(false);
    m_progress->setMaximum(CS::Count);
    m_progress->setValue(0);
    // Every setting is requested, by index.
    QList<int> all;
    for (int i = 0; i < CS::Count; ++i)
        all << i;
    if (mode == Mode::Write) {
        // target, the file's values and options are captured by value, so the job's thread works
        // on its own copies rather than the panel's members.
        QMetaObject::invokeMethod(m_job, [job = m_job, target, want = m_file->values, all, options] {
            job->write(target, want, all, options);
        });
    } else {
        QMetaObject::invokeMethod(m_job, [job = m_job, target, all] { job->read(target, all); });
    }
}

void SettingsPanel::ended(const SettingsJob::Whereabouts &where, bool cancelled) {
    m_busy = false;
    m_cancel->setEnabled(false);
    for (QAction *a : m_actions)
        a->setEnabled(true);
    // missing counts rows with no controller value, differ counts rows marked by showOutcome, and
    // failed counts refusals, writes that did not stick, and no reply after a value had been read.
    int differ = 0, missing = 0, failed = 0;
    for (int i = 0; i < CS::Count; ++i) {
        const SettingsJob::Outcome &o = m_outcomes[i];
        missing += !o.controller;
        differ += m_table->item(i, State)->data(Qt::UserRole).toBool();
        failed += o.ending == Ending::Refused || o.ending == Ending::DidNotStick ||
                  (o.ending == Ending::NoReply && o.controller);
    }
    QString summary;
    if (cancelled)
        summary = tr("已取消");
    else if (m_mode == Mode::Read)
        summary = missing ? tr("%1 项无应答").arg(missing) : tr("已读取全部 %1 项设置").arg(CS::Count);
    else if (m_mode == Mode::Compare)
        summary = differ ? tr("%1 项与文件不同").arg(differ) : tr("控制器与文件相同");
    if (m_mode == Mode::Save && !cancelled) {
        // A single missing value stops the save. Example: one setting without a reply gives "1
        // 项无应答, 未保存" and no file is written.
        if (missing) {
            summary = tr("%1 项无应答, 未保存").arg(missing);
        } else {
            CS::File f;
            f.saved = QDateTime::currentDateTime();
            // The current local time is moved to a fixed UTC offset equal to its own offset, so
            // the stored time carries its offset explicitly.
            f.saved = f.saved.toOffsetFromUtc(f.saved.offsetFromUtc());
            f.port = m_session->device();
            for (int i = 0; i < CS::Count; ++i)
                f.values[i] = m_outcomes[i].controller;
            QString error;
            if (CS::save(m_savePath, f, &error))
                summary = tr("已保存到 %1").arg(m_savePath);
            else
                m_window->message(error), summary = tr("未保存");
        }
    }
    if (m_mode == Mode::Write && !cancelled) {
        // A write counts as done only with no failed and no marked row. Otherwise the larger of
        // the two counts is reported.
        summary = failed || differ ? tr("%1 项未按文件写入").arg(std::max(failed, differ))
                                   : tr("控制器已与文件相同");
        // The window follows the controller: its address and the port's rate.
        if (where.known) {
            // Text23 is compared as a number, so "1" and "01" are the same address and the field
            // is rewritten only when they differ.
            auto *text23 = m_window->findChild<QLineEdit *>(QStringLiteral("Text23"));
            const auto shown = Number::h8(text23->text());
            if (!shown.ok() || *shown.value != where.address)
                text23->setText(HexText::bare(where.address));
            auto *combo2 = m_window->findChild<QComboBox *>(QStringLiteral("Combo2"));
            // Combo2 is changed only for a known, positive rate that differs from its current
            // text.
            if (where.baud > 0 && combo2->currentText() != QString::number(where.baud))
                combo2->setCurrentText(QString::number(where.baud));
            summary += tr("; 控制器在地址 %1, %2 波特率应答").arg(HexText::pair(where.address)).arg(where.baud);
        } else {
            summary += tr("; 在查找过的地址和波特率上控制器都没有应答");
        }
    }
    m_summary->setText(summary);
    // Emitted after the summary is shown, so a listener finds the table and summary complete.
    emit jobEnded();
}
