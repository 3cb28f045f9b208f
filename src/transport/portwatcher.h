#pragma once
// Follows the system's serial ports while the window is open: lists them on a
// thread of its own every so often (listing opens no port) and reports the
// list when it differs from the last one.
//
// Listing is a system call that may take long or not return for a while (the
// Windows device list waits on the system's device manager): destroying the
// watcher waits for a listing under way at most ExitWaitMs, then leaves the
// thread to end by itself when its call returns, or with the process.
#include "transport/portmap.h"

#include <QObject>
#include <QThread>

class PortWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultIntervalMs = 1000;
    static constexpr int ExitWaitMs = 2000;

    explicit PortWatcher(PortMap::Lister lister, int intervalMs = DefaultIntervalMs,
                         QObject *parent = nullptr);
    ~PortWatcher() override;
    // Starts listing; the first list is reported as a change.
    void start();
    // How long the destructor waits for the thread (tests).
    void setExitWait(int ms) { m_exitWaitMs = ms; }

signals:
    // The listed ports changed (emitted on the thread the watcher belongs to).
    void changed(const QList<ListedPort> &ports);

private:
    // Deletes itself once finished; left running when the destructor gave up.
    QThread *m_thread;
    int m_exitWaitMs = ExitWaitMs;
};
