#pragma once
// Work handed to the session's thread by the window and its panels: the
// session owns the line and runs there, the controls stay on this thread.
#include "link/session.h"

#include <QMetaObject>
#include <utility>

// Runs f on the session's thread.
template <typename F> void inSession(Session *session, F &&f) {
    QMetaObject::invokeMethod(session, std::forward<F>(f), Qt::QueuedConnection);
}

// Runs f on the session's thread and waits for it (opening, closing).
template <typename F> void inSessionAndWait(Session *session, F &&f) {
    QMetaObject::invokeMethod(session, std::forward<F>(f), Qt::BlockingQueuedConnection);
}
