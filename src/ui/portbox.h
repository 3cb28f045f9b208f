#pragma once
// The port box ("串口设置") and the "串口" menu: opening and closing the chosen
// COMn (a network port's connect included), what a lost line does
// (reconnecting, "自动重连"), and the label that says what the chosen COMn
// opens, kept up to date while adapters are plugged and unplugged. Owns
// Combo1, Combo2, Command32 and Command33 of the form.
#include "transport/portmap.h"

#include <QLatin1StringView>
#include <QObject>
#include <QVariant>
#include <functional>
#include <memory>

namespace Ui {
class FrmMain;
}
class QAction;
class QLabel;
class QMenuBar;
class PortWatcher;
class Session;

class PortBox : public QObject {
    Q_OBJECT
public:
    // The status line's text, asked for again after a change of language.
    using StatusText = std::function<QString()>;

    // Adds the "串口" menu to `menus` and the device label under the box.
    PortBox(Ui::FrmMain &ui, Session *session, PortMap ports, QMenuBar *menus);
    ~PortBox() override;

    // Reconnecting after a lost line ("自动重连"; on by default). Setting it
    // here is not a choice made in the window and is not remembered.
    bool autoReconnect() const;
    void setAutoReconnect(bool on);

    // Whether another window of the program has `device` open; "打开" then
    // leaves the port closed and says so. None by default.
    std::function<bool(const QString &device)> heldElsewhere;

signals:
    void messageAsked(const QString &text, const QString &title);
    // The status line's message from now on; null clears it.
    void statusAsked(const PortBox::StatusText &text);
    // The line was lost or is waited for; the session has stopped a running list.
    void lineLost();
    // "新窗口": the user asked for another main window.
    void newWindowAsked();
    // A choice the user made in the menu, to be remembered.
    void choiceMade(QLatin1StringView key, const QVariant &value);

protected:
    // Combo1's tooltip: the mapping, looked up when asked for.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void open();
    void close();
    void lost(const QString &reason);
    // A network port's connect ended.
    void opened();
    void openFailed(const QString &reason);
    // The status bar's line for the open port: COMn, its device, the line
    // settings in force.
    void showOpenStatus();
    void applyAutoReconnect(bool on);
    void waiting(const QString &device);
    void reconnected(const QString &device);
    void showDevice();
    void setControls(bool open);
    // Forgets the port that was open or waited for.
    void release();

    Ui::FrmMain &m_ui;
    Session *m_session;
    PortMap m_ports;
    std::unique_ptr<PortWatcher> m_watcher;
    int m_openPort = 0; // the COMn open or waited for; 0 while closed
    QAction *m_autoReconnect = nullptr;
    QLabel *m_device = nullptr;
};
