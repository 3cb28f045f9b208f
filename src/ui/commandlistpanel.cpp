/*
 * Wires the command-list widgets to the session. Edits to List1's model are coalesced into one
 * deferred push of the whole list, because the session runs its own copy. Starting a run pushes
 * once more at once, so the run sees the list as shown. File choices go through the chooseFile and
 * ask callbacks, which must be set before the buttons are used, and report their folder through
 * choiceMade. The session's runLine signal drives a background highlight, held in a persistent
 * index so it stays on its row through edits.
 */
#include "ui/commandlistpanel.h"

#include "automation/commandlist.h"
#include "automation/listfile.h"
#include "automation/runner.h"
#include "commands/extended.h"
#include "link/session.h"
#include "ui/codetexts.h"
#include "ui/insession.h"
#include "ui/settings.h"
#include "ui_frmmain.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

CommandListPanel::CommandListPanel(Ui::FrmMain &ui, Session *session)
    : m_ui(ui), m_session(session) {
    connect(ui.Command34, &QPushButton::clicked, this,
            [this] { addLine(CommandList::delayLine(m_ui.Text20->text())); });
    connect(ui.Command35, &QPushButton::clicked, this,
            [this] { addLine(CommandList::jumpLine(m_ui.Text21->text())); });
    connect(ui.Text20, &QLineEdit::textChanged, this, [this](const QString &text) {
        // setText emits textChanged again, so this handler also runs on the clamped text.
        if (const auto clamped = CommandList::clampDelay(text))
            m_ui.Text20->setText(*clamped);
    });

    // The list's pop-up menu: delete the first selected line, or all of them.
    auto *menu = new QMenu(ui.List1->window());
    CodeTexts::bind(menu, "CommandListPanel", QT_TRANSLATE_NOOP("CommandListPanel", "命令操作"));
    menu->setObjectName(QStringLiteral("MenuCMD"));
    QAction *deleteLine = menu->addAction(QString());
    CodeTexts::bind(deleteLine, "CommandListPanel", QT_TRANSLATE_NOOP("CommandListPanel", "删除"));
    deleteLine->setObjectName(QStringLiteral("DelectList"));
    QAction *deleteAll = menu->addAction(QString());
    CodeTexts::bind(deleteAll, "CommandListPanel", QT_TRANSLATE_NOOP("CommandListPanel", "清空"));
    deleteAll->setObjectName(QStringLiteral("DelectAll"));
    connect(deleteLine, &QAction::triggered, this, [this] {
        // Only the first selected row is removed, then the handler returns.
        for (int row = 0; row < m_ui.List1->count(); ++row)
            if (m_ui.List1->item(row)->isSelected()) {
                delete m_ui.List1->takeItem(row);
                return;
            }
    });
    // clear resets the model, which reaches listEdited through modelReset.
    connect(deleteAll, &QAction::triggered, ui.List1, &QListWidget::clear);
    ui.List1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui.List1, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint &at) {
        menu->popup(m_ui.List1->viewport()->mapToGlobal(at));
    });
    ui.List1->setUniformItemSizes(true);
    // The runner in the session works on a copy of the list, sent after edits.
    auto listEdited = [this] {
        // m_pending collapses a burst of model signals into one push on the next event-loop turn.
        // For example, openFile's clear and addItems emit modelReset and rowsInserted but give a
        // single push.
        if (m_pending)
            return;
        m_pending = true;
        QTimer::singleShot(0, this, &CommandListPanel::push);
    };
    QAbstractItemModel *model = ui.List1->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, listEdited);
    connect(model, &QAbstractItemModel::rowsRemoved, this, listEdited);
    connect(model, &QAbstractItemModel::rowsMoved, this, listEdited);
    connect(model, &QAbstractItemModel::modelReset, this, listEdited);
    connect(model, &QAbstractItemModel::layoutChanged, this, listEdited);
    connect(model, &QAbstractItemModel::dataChanged, this,
            [listEdited](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
                // Only text changes reach the session. The BackgroundRole writes in markRunLine
                // carry that role alone and so never trigger a push.
                if (roles.isEmpty() || roles.contains(Qt::DisplayRole) ||
                    roles.contains(Qt::EditRole))
                    listEdited();
            });

    connect(ui.Check1, &QCheckBox::clicked, this, &CommandListPanel::runToggled);
    connect(m_session, &Session::runLine, this, &CommandListPanel::markRunLine);

    // List files.
    connect(ui.Command54, &QPushButton::clicked, this, &CommandListPanel::chooseOpen);
    connect(ui.Command55, &QPushButton::clicked, this, &CommandListPanel::chooseSave);
}

void CommandListPanel::addLine(const QString &line) {
    m_ui.List1->addItem(line);
}

void CommandListPanel::chooseOpen() {
    const QString path = chooseFile(false, tr("打开文件"), tr("txt文件(*.txt);;所有文件(*.*)"));
    if (path.isEmpty())
        return;
    // The folder is remembered even when the chosen file then proves invalid.
    m_folder = QFileInfo(path).absolutePath();
    emit choiceMade(SettingsKey::ListFolder, m_folder);
    if (!CommSetting::FileExists(path)) {
        emit messageAsked(tr("文件名无效,请重新打开!"), QString());
        return;
    }
    openFile(path);
}

void CommandListPanel::chooseSave() {
    const QString path = chooseFile(true, tr("保存文件"), tr("TXT文件(*.TXT);;所有文件(*.*)"));
    if (path.isEmpty())
        return;
    m_folder = QFileInfo(path).absolutePath();
    emit choiceMade(SettingsKey::ListFolder, m_folder);
    // The overwrite question is asked only when the file exists; a No leaves the file untouched.
    if (CommSetting::FileExists(path) && !ask(tr("是否覆盖文件？"), tr("文件保存")))
        return;
    saveFile(path);
}

QStringList CommandListPanel::lines() const {
    QStringList out;
    out.reserve(m_ui.List1->count());
    for (int row = 0; row < m_ui.List1->count(); ++row)
        out << m_ui.List1->item(row)->text();
    return out;
}

void CommandListPanel::push() {
    // Clearing the flag first lets any later edit schedule a new push. lines() is copied here on
    // the window's thread, so the session never reads the widget.
    m_pending = false;
    inSession(m_session, [s = m_session, lines = lines()] { s->setList(lines); });
}

void CommandListPanel::openFile(const QString &path) {
    QString error;
    const QStringList read = CommSetting::LoadListFile(path, &error);
    // Updates are off while the list is replaced, so it repaints once. The list is replaced even
    // when error is set, with whatever lines were read.
    m_ui.List1->setUpdatesEnabled(false);
    m_ui.List1->clear();
    m_ui.List1->addItems(read);
    m_ui.List1->setUpdatesEnabled(true);
    if (!error.isEmpty())
        emit messageAsked(tr("读取文件出错:") + error, QString());
}

void CommandListPanel::saveFile(const QString &path) {
    QString error;
    if (!ListFile::save(path, lines(), &error))
        emit messageAsked(tr("文件保存失败,原文件未改动:") + error, QString());
}

void CommandListPanel::runToggled(bool on) {
    if (!on) {
        inSession(m_session, [s = m_session] { s->stopRun(); });
        m_ui.Text22->setEnabled(true);
        markRunLine(-1);
        return;
    }
    // intervalOf yields nothing for text outside 0 to 65535. The box is then unticked again, so
    // the window shows no run.
    const auto base = Runner::intervalOf(m_ui.Text22->text());
    if (!base) {
        m_ui.Check1->setChecked(false);
        emit messageAsked(tr("间隔时间超出范围,请设置0-65535之间的毫秒数"), tr("系统提示"));
        return;
    }
    m_ui.Text22->setEnabled(false);
    // The run starts from the list as it is now.
    push();
    // push() above is called directly, not deferred, so the list sent ahead of startRun is the
    // list as it is now.
    inSession(m_session, [s = m_session, interval = *base, text = m_ui.Text22->text()] {
        s->startRun(interval, text);
    });
}

void CommandListPanel::runStopped() {
    // When the box is already unticked nothing changes. setChecked does not emit clicked, so
    // runToggled does not run and no stopRun is sent.
    if (!m_ui.Check1->isChecked())
        return;
    m_ui.Check1->setChecked(false);
    m_ui.Text22->setEnabled(true);
    markRunLine(-1);
}

void CommandListPanel::markRunLine(int row) {
    // A mark that arrives after the run was stopped is not shown.
    if (row >= 0 && !m_ui.Check1->isChecked())
        row = -1;
    // For row 3 with the box ticked, the old mark is cleared and row 3 gets AlternateBase darkened
    // by factor 115. For -1, or a row at or beyond count, the old mark is only cleared.
    if (m_runMark.isValid())
        m_ui.List1->model()->setData(m_runMark, QVariant(), Qt::BackgroundRole);
    // The persistent index follows its row as rows above it come and go, and it becomes invalid if
    // that row is deleted. The old mark is therefore cleared only while its row still exists.
    m_runMark = QPersistentModelIndex();
    if (row < 0 || row >= m_ui.List1->count())
        return;
    m_runMark = m_ui.List1->model()->index(row, 0);
    m_ui.List1->model()->setData(
        m_runMark, m_ui.List1->window()->palette().color(QPalette::AlternateBase).darker(115),
        Qt::BackgroundRole);
}
