#pragma once
// The main window: runs the session on its own thread, takes its records once
// and hands them to the traffic views, the reply fields and the plot, and
// wires the panels that own the rest of the form (src/ui/portbox.*,
// requestbuttons.*, workbench.*, commandlistpanel.*, logmenu.*, watchdock.*,
// settingspanel.*) to each other and to the window's messages, status line,
// dialogs and remembered choices.
#include "commands/catalogue.h"
#include "link/receive.h"
#include "link/recordqueue.h"
#include "link/session.h"
#include "link/transmit.h"
#include "transport/portmap.h"
#include "ui/replyview.h"
#include "ui/trafficview.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>

namespace Ui {
class FrmMain;
}
class QMessageBox;
class QSettings;
class CommandListPanel;
class LogMenu;
class PlotView;
class PortBox;
class RequestButtons;
class SerialLink;
class SettingsPanel;
class WatchDock;
class Workbench;

class FrmMain : public QMainWindow {
    Q_OBJECT
public:
    // `link` is the serial line the window drives (a real port when null);
    // `ports` says which device each of COM1 .. COM9 opens.
    explicit FrmMain(PortMap ports = PortMap(), SerialLink *link = nullptr,
                     QWidget *parent = nullptr);
    ~FrmMain() override;

    // The one way a frame reaches the serial line: handed to the session, which
    // shows, counts and writes it. Nothing happens while the port is closed.
    void SendComm(const QByteArray &frame);

    // The common steps of a catalogue button: mark, build, frame, capture,
    // add-to-list, send.
    void runRequest(const Catalogue::Request &row);

    // The session that talks to the line, on its own thread.
    Session *session() const { return m_session; }
    bool portOpen() const { return m_session->isOpen(); }
    // Whether the list runner is ticking.
    bool running() const { return m_session->running(); }
    // What the traffic views hold, every record the session has produced so
    // far included (the controls show it at their next redraw).
    TrafficSide sent();
    TrafficSide received();
    // Every byte received since the window opened, whatever the view bound
    // has cleared.
    qint64 receivedTotal() const { return m_session->receivedTotal(); }
    // Reconnecting after a lost line ("自动重连"; on by default).
    bool autoReconnect() const;
    void setAutoReconnect(bool on);

    // For scripted use: waits until the session has handled everything asked
    // of it so far, then shows what it sent back.
    void settle();

    bool AddListFlag = false;
    bool IoSubstFlag = false;

    // Dialog seams, replaceable for scripted use. chooseFile returns the chosen
    // path or an empty text; ask returns true for Yes.
    std::function<QString(bool save, const QString &title, const QString &filter)> chooseFile;
    std::function<bool(const QString &text, const QString &title)> ask;
    // Whether another window of the program has `device` open (it is then
    // brought forward); "打开" then leaves the port closed and says so.
    std::function<bool(const QString &device)> portHeldElsewhere;

    // The watch's choices: the ticked query codes and the interval (ms).
    QList<quint8> watchCodes() const;
    void setWatchCodes(const QList<quint8> &codes);
    int watchInterval() const;
    void setWatchInterval(int ms);
    // Whether the watch is polling (the session's state).
    bool watching() const { return m_session->watching(); }
    PlotView *plot() const;
    // The "控制器" menu's panel (src/ui/settingspanel.*).
    SettingsPanel *settingsPanel() const { return m_settingsPanel; }

    // Loads a list file into the list, as "打开文件" does after its dialog.
    void openListFile(const QString &path);
    // Saves the list to a file, as "命令另存为" does after its dialog.
    void saveListFile(const QString &path);

    // What both traffic views show in front of each frame's first line (the
    // "时间戳" menu); Timestamps::None by default.
    Timestamps timestamps() const;
    void setTimestamps(Timestamps mode);

    // The traffic log ("记录" menu): starts one in `path` (a message when it
    // cannot), stops it. The status bar names the file while it runs.
    bool startLog(const QString &path);
    void stopLog();
    QString logFile() const { return m_session->logFile(); }
    // The folder the log dialog opens in: the one of the last log started.
    QString logFolder() const;
    void setLogFolder(const QString &folder);
    // What the log dialog proposes: t3208-YYYYMMDD-HHMMSS.csv in logFolder().
    QString suggestedLogPath() const;
    // What the window remembers between runs (src/ui/settings.cpp): its size
    // and place and the folder of the list dialogs. Called by the program's
    // main() only, so a window made anywhere else starts with every
    // control's described default.
    // restoreSettings keeps `settings` to write the plot's place into it
    // whenever the user moves it: it must outlive the window.
    void restoreSettings(QSettings &settings);
    void saveSettings(QSettings &settings) const;
    // From here on each choice made in the window (a menu item, a dialog's
    // folder, the watch's ticks and interval, the language box, the window's
    // size and place) is written to `settings` when it is made, and synced
    // at once. What the program sets for one run (setAutoReconnect,
    // startLog, a language installed before the window) is not written.
    void keepSettings(QSettings *settings);
    // The folder the list dialogs open in; the folder of the file last chosen
    // in either of them.
    QString listFolder() const;
    void setListFolder(const QString &folder);

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // A change of the installed language writes every text again.
    void changeEvent(QEvent *event) override;

signals:
    // A message box was shown (its text); for scripted use.
    void messageShown(const QString &text);
    // A reply filled fields or lamps: its read time on the session's clock
    // (microseconds); for measurements.
    void replyShown(qint64 readUs);
    // The user chose a language in the language box (its code, "zh" or
    // "en"), which is installed by then; whoever starts the window may
    // remember it.
    void languageChosen(const QString &code);
    // "新窗口": the user asked for another main window.
    void newWindowAsked();

private:
    friend class SettingsPanel; // its messages go through message()
    // Writes one remembered choice (a null value removes it), when settings
    // are kept.
    void keep(QLatin1StringView key, const QVariant &value);
    void keepGeometry();
    void keepWatchChoices();
    // Makes the panels and wires them (the port map goes to the port box).
    void makePanels(PortMap ports);
    void takeRecords();
    // Takes the records waiting in the queue onto the traffic views at once;
    // the rest of the window sees them at the next takeRecords().
    void takeIntoViews();
    void scheduleTake();
    void applyReply(const Receive::Reply &r);
    void message(const QString &text, const QString &title = QString());
    void loadPageTexts();
    void retranslate();
    void fitButtons();
    void languageActivated(int index);
    void showStatus(std::function<QString()> text);
    // A frame a panel sends: added to the command list first when
    // `honoursList` is set and the add-to-list mode is armed.
    void recordAndSend(const QByteArray &frame, bool honoursList, const QString &line);

    std::unique_ptr<Ui::FrmMain> ui;
    QThread m_thread;
    Session *m_session;
    // The session's records, handed over in batches.
    RecordQueue m_records;
    // Records already on the traffic views, not yet seen by the rest of the window.
    QList<Records::Record> m_inViews;
    // Records are taken (and fields set) at most once per screen refresh.
    QTimer m_take{this};
    QElapsedTimer m_taken;
    ReplyView::Latest m_replies;
    // Both traffic views, kept from the records.
    std::unique_ptr<TrafficPanel> m_traffic;
    // Where the file dialog starts (the default chooseFile).
    QString m_fileStart;
    QPointer<QMessageBox> m_box;
    // The status bar's message, written in the language in force.
    std::function<QString()> m_status;
    // A remembered size and place, applied again after the first show, when
    // the layouts have taken the buttons' final widths.
    QByteArray m_restoredGeometry;
    // Where choices are written as they are made (keepSettings); none by default.
    QSettings *m_kept = nullptr;
    QTimer m_geometryKeep{this};
    // The panels, each owning its part of the form; gone before the form's
    // controls are.
    std::unique_ptr<PortBox> m_portBox;
    std::unique_ptr<RequestButtons> m_requests;
    std::unique_ptr<Workbench> m_workbench;
    std::unique_ptr<CommandListPanel> m_list;
    std::unique_ptr<LogMenu> m_log;
    std::unique_ptr<WatchDock> m_watchDock;
    SettingsPanel *m_settingsPanel = nullptr;
};
