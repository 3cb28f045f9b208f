#pragma once
// The "时间戳" and "记录" menus: what the traffic views show in front of each
// frame's first line, and the traffic log (started from a dialog or by the
// program, stopped, and named in the status bar while it runs).
#include "link/trafficlog.h"

#include <QLatin1StringView>
#include <QObject>
#include <QVariant>
#include <functional>

class QAction;
class QActionGroup;
class QLabel;
class QMenuBar;
class QStatusBar;
class Session;

class LogMenu : public QObject {
    Q_OBJECT
public:
    // Adds both menus to `menus` and the log's label to `status`.
    LogMenu(Session *session, QMenuBar *menus, QStatusBar *status);

    // Timestamps::None by default.
    Timestamps timestamps() const { return m_timestamps; }
    // Ticks the mode's item and has the views follow.
    void setTimestamps(Timestamps mode);
    // Starts a log in `path` (a message when it cannot), stops it.
    bool startLog(const QString &path);
    void stopLog();
    // The folder the log dialog opens in: the one of the last log started.
    QString folder() const { return m_folder; }
    void setFolder(const QString &folder) { m_folder = folder; }
    // What the log dialog proposes: t3208-YYYYMMDD-HHMMSS.csv in folder().
    QString suggestedPath() const;
    // The label and the menu items as the session's log stands now.
    void showState();

    // The window's dialogs: the log's file, asked for with the save dialog
    // opened at `start` (an empty text for none); true for Yes.
    std::function<QString(const QString &start, const QString &title, const QString &filter)>
        chooseFile;
    std::function<bool(const QString &text, const QString &title)> ask;

signals:
    void messageAsked(const QString &text, const QString &title);
    // The traffic views are to show `mode` from now on.
    void timestampsChanged(Timestamps mode);
    // A choice the user made in the menus, to be remembered.
    void choiceMade(QLatin1StringView key, const QVariant &value);

private:
    void choose();

    Session *m_session;
    Timestamps m_timestamps = Timestamps::None;
    QActionGroup *m_timestampItems = nullptr;
    QAction *m_start = nullptr;
    QAction *m_stop = nullptr;
    QLabel *m_label = nullptr;
    QString m_folder;
};
