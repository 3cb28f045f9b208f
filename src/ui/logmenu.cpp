/*
 * Builds the timestamp and log menus and keeps them in step with the session's log. The timestamp
 * items sit in an exclusive action group, and each carries its mode as int data, so setTimestamps
 * can tick the right one whoever picks it. A user's pick also emits choiceMade so it can be
 * stored. Starting and stopping run on the session's thread through inSessionAndWait; after each
 * one, and after logFailed, showState reads the session's log file back to set the status label
 * and the stop item.
 */
#include "ui/logmenu.h"

#include "link/session.h"
#include "ui/codetexts.h"
#include "ui/insession.h"
#include "ui/settings.h"

#include <QActionGroup>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <array>
#include <tuple>

LogMenu::LogMenu(Session *session, QMenuBar *menus, QStatusBar *status) : m_session(session) {
    QMenu *stamps = menus->addMenu(QString());
    CodeTexts::bind(stamps, "LogMenu", QT_TRANSLATE_NOOP("LogMenu", "时间戳"));
    stamps->setObjectName(QStringLiteral("Timestamps"));
    m_timestampItems = new QActionGroup(stamps);
    m_timestampItems->setExclusive(true);
    // Object name, translatable text and mode of each item, in menu order.
    const std::array<std::tuple<const char *, const char *, Timestamps>, 4> items{{
        {"TimestampNone", QT_TRANSLATE_NOOP("LogMenu", "无"), Timestamps::None},
        {"TimestampAbsolute", QT_TRANSLATE_NOOP("LogMenu", "绝对时间"), Timestamps::Absolute},
        {"TimestampRelative", QT_TRANSLATE_NOOP("LogMenu", "相对时间"), Timestamps::Relative},
        {"TimestampInterval", QT_TRANSLATE_NOOP("LogMenu", "间隔"), Timestamps::Interval},
    }};
    for (const auto &[name, text, mode] : items) {
        QAction *item = stamps->addAction(QString());
        CodeTexts::bind(item, "LogMenu", text);
        item->setObjectName(QString::fromLatin1(name));
        item->setCheckable(true);
        // m_timestamps still holds its default here, so the item of that mode starts ticked.
        item->setChecked(mode == m_timestamps);
        item->setData(int(mode));
        m_timestampItems->addAction(item);
        connect(item, &QAction::triggered, this, [this, mode] {
            setTimestamps(mode);
            // Only a pick from the menu is reported for storing; setTimestamps alone emits
            // timestampsChanged.
            emit choiceMade(SettingsKey::Timestamps, int(mode));
        });
    }

    QMenu *log = menus->addMenu(QString());
    CodeTexts::bind(log, "LogMenu", QT_TRANSLATE_NOOP("LogMenu", "记录"));
    log->setObjectName(QStringLiteral("Log"));
    m_start = log->addAction(QString());
    CodeTexts::bind(m_start, "LogMenu", QT_TRANSLATE_NOOP("LogMenu", "开始记录..."));
    m_start->setObjectName(QStringLiteral("LogStart"));
    m_stop = log->addAction(QString());
    CodeTexts::bind(m_stop, "LogMenu", QT_TRANSLATE_NOOP("LogMenu", "停止记录"));
    m_stop->setObjectName(QStringLiteral("LogStop"));
    connect(m_start, &QAction::triggered, this, &LogMenu::choose);
    connect(m_stop, &QAction::triggered, this, &LogMenu::stopLog);
    m_label = new QLabel(status);
    m_label->setObjectName(QStringLiteral("LogFile"));
    status->addPermanentWidget(m_label);
    // Falls back to the home folder when no documents location is known.
    m_folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (m_folder.isEmpty())
        m_folder = QDir::homePath();
    connect(m_session, &Session::logFailed, this, [this](const QString &text) {
        showState();
        emit messageAsked(text, QString());
    });
    showState();
}

void LogMenu::setTimestamps(Timestamps mode) {
    // The item is found by its int data; ticking it unticks the others because the group is
    // exclusive. setChecked does not emit triggered, so this does not loop back into choiceMade.
    for (QAction *item : m_timestampItems->actions())
        if (item->data().toInt() == int(mode))
            item->setChecked(true);
    m_timestamps = mode;
    emit timestampsChanged(mode);
}

QString LogMenu::suggestedPath() const {
    return QDir(m_folder).filePath(
        QDateTime::currentDateTime().toString(QStringLiteral("'t3208-'yyyyMMdd-HHmmss'.csv'")));
}

void LogMenu::choose() {
    const QString path =
        chooseFile(suggestedPath(), tr("开始记录"), tr("CSV文件(*.csv);;所有文件(*.*)"));
    if (path.isEmpty())
        return;
    if (QFileInfo::exists(path) && !ask(tr("是否覆盖文件？"), tr("开始记录")))
        return;
    // The folder is reported only after a successful start, because startLog updates m_folder only
    // then.
    if (startLog(path))
        emit choiceMade(SettingsKey::LogFolder, m_folder);
}

bool LogMenu::startLog(const QString &path) {
    bool started = false;
    QString error;
    // The call blocks until the session's thread has run the lambda, so started and error,
    // captured by reference, are filled in before they are read.
    inSessionAndWait(m_session, [&, s = m_session] { started = s->startLog(path, &error); });
    showState();
    if (!started) {
        emit messageAsked(tr("无法开始记录: %1 (%2)").arg(path, error), QString());
        return false;
    }
    m_folder = QFileInfo(path).absolutePath();
    return true;
}

void LogMenu::stopLog() {
    inSessionAndWait(m_session, [s = m_session] { s->stopLog(); });
    showState();
}

void LogMenu::showState() {
    const QString file = m_session->logFile();
    // An empty log file name means no log: the label is emptied and hidden and the stop item is
    // disabled.
    m_label->setText(file.isEmpty() ? QString() : tr("记录: ") + file);
    m_label->setVisible(!file.isEmpty());
    m_stop->setEnabled(!file.isEmpty());
}
