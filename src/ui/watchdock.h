#pragma once
// The watch and the plot, in a dock of their own ("曲线"): the watch panel's
// queries built as their buttons build them and polled by the session; the
// plot (plot()) fed from the records the window takes. The dock is placed where it can
// be seen when first opened, and its place is remembered when it changes.
#include <QList>
#include <QObject>
#include <functional>
#include <optional>

namespace Ui {
class FrmMain;
}
class QDockWidget;
class QMainWindow;
class QSettings;
class PlotView;
class RequestButtons;
class Session;
class WatchPanel;

class WatchDock : public QObject {
    Q_OBJECT
public:
    // Adds the dock to `window`, hidden, and its show/hide item to the menu
    // bar; the queries are built by `requests` from the fields as they are.
    WatchDock(Ui::FrmMain &ui, QMainWindow *window, Session *session, RequestButtons *requests);

    // The watch's choices: the ticked query codes and the interval (ms).
    QList<quint8> codes() const;
    void setCodes(const QList<quint8> &codes);
    int interval() const;
    void setInterval(int ms);
    PlotView *plot() const { return m_plot; }

    // The dock's place as the window's state (docked or floating, its size
    // and place, open or closed).
    QByteArray placeState() const;
    // Puts the dock where `settings` says it was, and writes its place there
    // whenever the user moves it from now on: `settings` must outlive the window.
    void rememberPlace(QSettings &settings);

    // The window's dialogs, for the plot's CSV export: a chosen path or an
    // empty text; true for Yes.
    std::function<QString(bool save, const QString &title, const QString &filter)> chooseFile;
    std::function<bool(const QString &text, const QString &title)> ask;

signals:
    void messageAsked(const QString &text, const QString &title);
    // A passing note in the status line, shown for `ms`.
    void statusFlashed(const QString &text, int ms);
    // The user changed the ticks or the interval.
    void choicesChanged();

private:
    // The plot's place: chosen when it first opens.
    void place();
    // The watch's queries as their buttons build them; nullopt after a refusal.
    std::optional<QList<QByteArray>> frames();
    void toggled(bool on);
    void changed();

    QMainWindow *m_window;
    Session *m_session;
    RequestButtons *m_requests;
    WatchPanel *m_watch = nullptr;
    PlotView *m_plot = nullptr;
    QDockWidget *m_dock = nullptr;
};
