#pragma once
// The window's "控制器" menu and the panel that shows its results: read all of
// a controller's settings, save them to a settings file, compare the
// controller with a file, write a file onto it with every write read back.
// The requests go through the window's session at the address in Text23 and
// the framing of Combo7; the job runs on the session's thread, so the window
// never waits for the line. One row per setting: setting, controller, file,
// state, the rows that differ marked.
#include "commands/controllersettings.h"
#include "link/settingsjob.h"

#include <QWidget>

#include <optional>

class FrmMain;
class QAction;
class QDockWidget;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class Session;

class SettingsPanel : public QWidget {
    Q_OBJECT
public:
    // Adds the menu to `window`'s menu bar and the panel in a dock, hidden
    // until first used.
    SettingsPanel(FrmMain *window, Session *session);
    ~SettingsPanel() override;

    // The menu's items, as if chosen (the file dialogs through the window's seams).
    void readAll();
    void saveToFile();
    void compareWithFile();
    void writeFile();
    void cancel();
    bool busy() const { return m_busy; }
    // The last file compared or written.
    const std::optional<ControllerSettings::File> &file() const { return m_file; }

signals:
    // A job ended and the table shows its outcome.
    void jobEnded();

private:
    enum class Mode { Read, Save, Compare, Write };
    void start(Mode mode, const SettingsJob::WriteOptions &options = {});
    void showOutcome(int index, const SettingsJob::Outcome &o);
    void ended(const SettingsJob::Whereabouts &where, bool cancelled);
    void clearTable();
    void retranslateTable();
    QString stateText(int index, const SettingsJob::Outcome &o) const;
    std::optional<ControllerSettings::File> chooseAndLoad(const QString &title);
    void changeEvent(QEvent *event) override;

    FrmMain *m_window;
    Session *m_session;
    SettingsJob *m_job;
    QDockWidget *m_dock;
    QTableWidget *m_table;
    QProgressBar *m_progress;
    QPushButton *m_cancel;
    QLabel *m_summary;
    QList<QAction *> m_actions;
    Mode m_mode = Mode::Read;
    bool m_busy = false;
    QString m_savePath;
    std::optional<ControllerSettings::File> m_file;
    QList<SettingsJob::Outcome> m_outcomes;
};
