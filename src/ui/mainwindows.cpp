/*
 * Makes, tracks and tears down the main windows. open builds each window through the factory and
 * watches it with an event filter, so its Close event is recorded in m_closed and handed to
 * closing once. When the window is destroyed, it is dropped from both lists. windows() gives those
 * not yet closed, and holding searches them for another window whose session is on the same port.
 */
#include "ui/mainwindows.h"

#include "transport/portkey.h"
#include "ui/frmmain.h"

#include <QEvent>
#include <QTimer>

MainWindows::MainWindows(Factory make, QObject *parent) : QObject(parent), m_make(std::move(make)) {}

MainWindows::~MainWindows() {
    // Works on a copy, and disconnects each window before deleting it, so its destroyed handler
    // does not edit the lists while they are walked.
    const QList<QPointer<QObject>> all = m_windows;
    for (const QPointer<QObject> &o : all) {
        if (!o)
            continue;
        auto *w = static_cast<FrmMain *>(o.data());
        QObject::disconnect(w, nullptr, this, nullptr);
        w->removeEventFilter(this);
        if (!m_closed.contains(w) && closing)
            closing(w);
        delete w;
    }
}

FrmMain *MainWindows::open(FrmMain *from) {
    FrmMain *w = m_make(m_made++);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->installEventFilter(this);
    w->portHeldElsewhere = [this, w](const QString &device) {
        FrmMain *other = holding(device, w);
        if (other) {
            other->raise();
            other->activateWindow();
        }
        return other != nullptr;
    };
    connect(w, &FrmMain::newWindowAsked, this, [this, w] { open(w); });
    QObject *object = w;
    // object keeps the plain QObject pointer, so the entry can still be matched after the FrmMain
    // part is gone.
    connect(w, &QObject::destroyed, this, [this, w, object] {
        m_closed.removeAll(w);
        m_windows.removeIf([object](const QPointer<QObject> &p) { return !p || p.data() == object; });
    });
    m_windows << QPointer<QObject>(object);
    w->show();
    if (from) {
        // After the window has placed itself (its remembered place or size).
        const QPoint at = from->pos() + QPoint(32, 32);
        // Zero delay queues the move after the window's own placement; w as context drops the call
        // if w is deleted first.
        QTimer::singleShot(0, w, [w, at] { w->move(at); });
    }
    emit opened(w);
    return w;
}

QList<FrmMain *> MainWindows::windows() const {
    QList<FrmMain *> out;
    for (const QPointer<QObject> &o : m_windows)
        if (o) {
            auto *w = static_cast<FrmMain *>(o.data());
            if (!m_closed.contains(w))
                out << w;
        }
    return out;
}

FrmMain *MainWindows::holding(const QString &device, const FrmMain *asking) const {
    const QString key = PortKey::of(device);
    for (FrmMain *w : windows()) {
        if (w == asking)
            continue;
        Session *s = w->session();
        if ((s->isOpen() || s->waiting()) && PortKey::of(s->device()) == key)
            return w;
    }
    return nullptr;
}

bool MainWindows::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Close) {
        auto *w = qobject_cast<FrmMain *>(watched);
        if (w && !m_closed.contains(w)) {
            m_closed << w;
            if (closing)
                closing(w);
        }
    }
    return QObject::eventFilter(watched, event);
}
