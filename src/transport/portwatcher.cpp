#include "transport/portwatcher.h"

#include <QDeadlineTimer>
#include <QTimer>

namespace {

// Lists on the watcher's thread. It knows nothing of the watcher: its lists
// reach the watcher through a queued connection, which ends with the watcher,
// so a thread left behind by the watcher's destructor never touches it.
class Poller : public QObject {
    Q_OBJECT
public:
    Poller(PortMap::Lister lister, int intervalMs)
        : m_lister(std::move(lister)), m_timer(this) {
        m_timer.setInterval(intervalMs);
        m_timer.setTimerType(Qt::CoarseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
    }
    void start() {
        poll();
        m_timer.start();
    }

signals:
    void listed(const QList<ListedPort> &ports);

private:
    void poll() {
        QList<ListedPort> ports = m_lister();
        if (m_first || ports != m_last) {
            m_first = false;
            m_last = ports;
            emit listed(ports);
        }
    }

    PortMap::Lister m_lister;
    QTimer m_timer;
    QList<ListedPort> m_last;
    bool m_first = true;
};

} // namespace

PortWatcher::PortWatcher(PortMap::Lister lister, int intervalMs, QObject *parent)
    : QObject(parent), m_thread(new QThread) {
    auto *poller = new Poller(std::move(lister), intervalMs);
    poller->moveToThread(m_thread);
    connect(poller, &Poller::listed, this, &PortWatcher::changed, Qt::QueuedConnection);
    connect(m_thread, &QThread::finished, poller, &QObject::deleteLater);
    connect(m_thread, &QThread::started, poller, [poller] { poller->start(); });
    m_thread->setObjectName(QStringLiteral("ports"));
}

void PortWatcher::start() {
    if (!m_thread->isRunning())
        m_thread->start(QThread::LowPriority);
}

PortWatcher::~PortWatcher() {
    m_thread->quit();
    if (m_thread->wait(QDeadlineTimer(m_exitWaitMs))) {
        delete m_thread;
        return;
    }
    // Still inside the system's listing: the thread ends when the call returns
    // (its event loop has been told to quit) and then deletes itself and the
    // poller; if the process ends first, the system ends the thread.
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread->setParent(nullptr);
}

#include "portwatcher.moc"
