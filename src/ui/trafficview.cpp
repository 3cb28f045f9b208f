/*
 * TrafficView keeps a QPlainTextEdit in step with a TrafficLog by remembering, at each draw, the
 * log's added count, its clear count, its line count and the timestamp mode. TrafficPanel pairs,
 * for each direction, a TrafficSide model, its view, a counter label and a single-shot timer.
 * take() adds records to the models and schedules throttled draws, while clears and timestamp
 * changes draw at once.
 */
#include "ui/trafficview.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

TrafficView::TrafficView(QPlainTextEdit *edit) : m_edit(edit) {
    if (m_edit)
        m_edit->setUndoRedoEnabled(false);
}

void TrafficView::show(const TrafficLog &log, Timestamps mode) {
    // Lines added since the last draw. The subtraction is unsigned, so sameText first requires
    // that added() has not gone back.
    const quint64 fresh = log.added() - m_added;
    // The text can be extended only when nothing was cleared, the mode is the same and the line
    // count grew by exactly fresh. Example: 10 lines at added 50, now added 53 with 13 lines,
    // inserts 3. If the bound emptied the log to 2 lines, the text is reset instead.
    const bool sameText = m_valid && log.clears() == m_clears && mode == m_mode &&
                          log.added() >= m_added &&
                          qsizetype(fresh) + m_lines == log.lines().size();
    m_lastDraw = Drawn::Nothing;
    if (sameText && fresh > 0) {
        // Only the newest lines are missing: they go in at the top, and the
        // lines already laid out stay as they are.
        QString text = log.renderedNewest(qsizetype(fresh), mode);
        if (m_lines > 0)
            text += u'\n';
        QScrollBar *bar = m_edit->verticalScrollBar();
        // A view scrolled to the top stays at the top, so the newest lines remain visible.
        const bool atTop = bar->value() == bar->minimum();
        QTextCursor cursor(m_edit->document());
        cursor.movePosition(QTextCursor::Start);
        cursor.insertText(text);
        if (atTop)
            bar->setValue(bar->minimum());
        m_lastDraw = Drawn::Inserted;
    } else if (!sameText) {
        m_edit->setPlainText(log.rendered(mode));
        m_lastDraw = Drawn::Reset;
    }
    // Stored even when nothing was drawn, so the next call compares against this log.
    m_valid = true;
    m_added = log.added();
    m_clears = log.clears();
    m_lines = log.lines().size();
    m_mode = mode;
}

TrafficPanel::Side::Side(QPlainTextEdit *edit, QLabel *label) : view(edit), count(label) {
    timer.setSingleShot(true);
}

TrafficPanel::TrafficPanel(QPlainTextEdit *sentView, QLabel *sentCount,
                           QPlainTextEdit *receivedView, QLabel *receivedCount)
    : m_sent(sentView, sentCount), m_received(receivedView, receivedCount) {
    // The timer is the lambda's context, so the connection ends with its Side.
    for (Side *side : {&m_sent, &m_received})
        QObject::connect(&side->timer, &QTimer::timeout, &side->timer,
                         [this, side] { draw(*side); });
}

void TrafficPanel::take(const QList<Records::Record> &records) {
    bool sent = false;
    bool received = false;
    for (const Records::Record &r : records) {
        if (r.direction == Records::Direction::Sent) {
            m_sent.model.add(r.lines, r.bytes.size(), r.stamp);
            sent = true;
        } else if (r.direction == Records::Direction::Received) {
            m_received.model.add(r.lines, r.bytes.size(), r.stamp);
            received = true;
        }
    }
    if (sent)
        changed(m_sent);
    if (received)
        changed(m_received);
}

void TrafficPanel::clearSent() {
    m_sent.model.clear();
    draw(m_sent);
}

void TrafficPanel::clearReceived() {
    m_received.model.clear();
    draw(m_received);
}

void TrafficPanel::setTimestamps(Timestamps mode) {
    if (mode == m_mode)
        return;
    m_mode = mode;
    redraw();
}

void TrafficPanel::redraw() {
    draw(m_sent);
    draw(m_received);
}

void TrafficPanel::changed(Side &side) {
    if (side.timer.isActive())
        return;
    // The first change after a quiet spell draws at once. A later one waits out the rest of
    // RedrawMs since the last draw: drawn 100 ms ago means 150 ms. A running timer absorbs further
    // changes.
    side.timer.start(
        int(side.drawn.isValid() ? std::max<qint64>(0, RedrawMs - side.drawn.elapsed()) : 0));
}

void TrafficPanel::draw(Side &side) {
    // Stopped so that a direct draw (a clear, a mode change) cancels a pending throttled one.
    side.timer.stop();
    side.drawn.start();
    side.view.show(side.model.log, m_mode);
    side.count->setText(QString::number(side.model.count));
}
