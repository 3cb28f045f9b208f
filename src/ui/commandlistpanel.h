#pragma once
// The command list (List1): inserting delay and jump lines, the list's pop-up
// menu ("命令操作"), list files ("打开文件", "命令另存为") and their folder, and
// the runner (Check1, Text22), which the session runs on a copy of the list
// sent after every edit; the line being run is marked.
#include <QLatin1StringView>
#include <QObject>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace Ui {
class FrmMain;
}
class Session;

class CommandListPanel : public QObject {
    Q_OBJECT
public:
    CommandListPanel(Ui::FrmMain &ui, Session *session);

    // Adds a line at the end of the list.
    void addLine(const QString &line);
    // Loads a list file into the list, as "打开文件" does after its dialog.
    void openFile(const QString &path);
    // Saves the list to a file, as "命令另存为" does after its dialog.
    void saveFile(const QString &path);
    // The folder the list dialogs open in; the folder of the file last
    // chosen in either of them.
    QString folder() const { return m_folder; }
    void setFolder(const QString &folder) { m_folder = folder; }
    // The session stopped a running list (the line was lost): the box shows
    // it stopped, as after unticking it. A reconnect never starts it again.
    void runStopped();

    // The window's dialogs: a chosen path or an empty text; true for Yes.
    std::function<QString(bool save, const QString &title, const QString &filter)> chooseFile;
    std::function<bool(const QString &text, const QString &title)> ask;

signals:
    void messageAsked(const QString &text, const QString &title);
    // A choice the user made (the list dialogs' folder), to be remembered.
    void choiceMade(QLatin1StringView key, const QVariant &value);

private:
    QStringList lines() const;
    // Sends the list as it is now to the session.
    void push();
    void runToggled(bool on);
    void markRunLine(int row);
    void chooseOpen();
    void chooseSave();

    Ui::FrmMain &m_ui;
    Session *m_session;
    QPersistentModelIndex m_runMark;
    bool m_pending = false;
    QString m_folder;
};
