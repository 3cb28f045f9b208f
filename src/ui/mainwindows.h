#pragma once
// Every main window of the program. "串口" -> "新窗口" (Ctrl+N) opens another
// for another port: each window has its own session on its own thread, and
// every session reads the one record clock, so the records, logs and plots of
// all windows compare. Closing a window closes its port and leaves the
// others; the program ends when the last one closes. A port open in one
// window is not opened again in another: that window is brought forward.
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class FrmMain;

class MainWindows : public QObject {
    Q_OBJECT
public:
    // `make` makes a window (not shown yet) for the n-th window (0, 1, ...).
    using Factory = std::function<FrmMain *(int n)>;
    explicit MainWindows(Factory make, QObject *parent = nullptr);
    // Every window still there is handed to `closing` and deleted.
    ~MainWindows() override;

    // Makes a window and shows it; placed down and right of `from` when given.
    FrmMain *open(FrmMain *from = nullptr);
    // The windows open now, in the order they were opened.
    QList<FrmMain *> windows() const;
    // The window other than `asking` whose line is open, or waited for, on
    // the same port as `device`; null when none.
    FrmMain *holding(const QString &device, const FrmMain *asking) const;

    // Called with each window as it closes, and with each one still open when
    // the set ends (a window's choices are kept here).
    std::function<void(FrmMain *)> closing;

signals:
    void opened(FrmMain *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Factory m_make;
    int m_made = 0;
    // Held as QObjects: a window's destroyed() comes from its base's
    // destructor, when it is no longer a FrmMain to look at.
    QList<QPointer<QObject>> m_windows;
    QList<FrmMain *> m_closed; // closed, waiting for their deletion
};
