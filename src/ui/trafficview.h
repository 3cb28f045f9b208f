#pragma once
// Draws a traffic view's text into its plain-text control, touching only what
// changed: lines put in front since the last draw are inserted at the top; the
// whole text is set again only when the view was emptied (the bound, a clear)
// or the timestamps changed. The control then holds exactly
// TrafficLog::rendered(mode).
#include "link/record.h"
#include "link/transmit.h"
#include "link/trafficlog.h"

#include <QElapsedTimer>
#include <QList>
#include <QTimer>

class QLabel;
class QPlainTextEdit;

class TrafficView {
public:
    // Lines inserted are not kept for undo.
    explicit TrafficView(QPlainTextEdit *edit = nullptr);

    // Brings the control to `log` as shown with `mode`.
    void show(const TrafficLog &log, Timestamps mode);
    // How the last show() brought the control up to date; for tests.
    enum class Drawn { Nothing, Inserted, Reset };
    Drawn lastDraw() const { return m_lastDraw; }

private:
    QPlainTextEdit *m_edit;
    bool m_valid = false;
    quint64 m_added = 0;
    quint64 m_clears = 0;
    qsizetype m_lines = 0;
    Timestamps m_mode = Timestamps::None;
    Drawn m_lastDraw = Drawn::Nothing;
};

// Both traffic views of the window with their byte counters: the send view
// and Label44, the receive view and Label45. Their text is kept here from the
// session's records, each record taken once: a frame's lines go in front of
// its view's text (the 10000-character bound tested first, emptying the view
// and its counter) and its bytes onto the counter; events change nothing.
// While traffic flows each control is redrawn at most every RedrawMs, the
// first change after a quiet spell at once. Under a full-rate stream the bound
// empties a view several times a second, so every redraw lays out the whole
// text again: four a second keep that cost low and still show the traffic
// moving; a lone frame is shown at once.
class TrafficPanel {
public:
    static constexpr qint64 RedrawMs = 250;

    TrafficPanel(QPlainTextEdit *sentView, QLabel *sentCount, QPlainTextEdit *receivedView,
                 QLabel *receivedCount);

    // Shows the frames among `records`, oldest first.
    void take(const QList<Records::Record> &records);
    // Empties a view and sets its counter to 0, drawn at once.
    void clearSent();
    void clearReceived();
    // What the views hold (shown at their next redraw).
    const TrafficSide &sent() const { return m_sent.model; }
    const TrafficSide &received() const { return m_received.model; }

    Timestamps timestamps() const { return m_mode; }
    // Draws both views again with the mode's times in front of each frame.
    void setTimestamps(Timestamps mode);
    // Draws both views now.
    void redraw();

private:
    struct Side {
        Side(QPlainTextEdit *edit, QLabel *label);
        TrafficSide model;
        TrafficView view;
        QLabel *count;
        QTimer timer;
        QElapsedTimer drawn;
    };
    void changed(Side &side);
    void draw(Side &side);

    Side m_sent;
    Side m_received;
    Timestamps m_mode = Timestamps::None;
};
