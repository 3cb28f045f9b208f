#pragma once
// The request buttons: every catalogue button builds its request from the
// fields, frames it in the mode chosen in Combo7 and sends it (or captures it
// as the IO-substitution command, or adds it to the command list, when those
// one-shot modes are armed); the download and CAN buttons; the register
// option (Check2 and what belongs to it), which the session applies to every
// send.
#include "codec/framing.h"
#include "commands/catalogue.h"

#include <QObject>
#include <optional>

namespace Ui {
class FrmMain;
}
class Session;

class RequestButtons : public QObject {
    Q_OBJECT
public:
    // `addToList` and `capture` are the window's one-shot modes, armed by the
    // ">" and "↓" buttons and ended by the send they arm; `window` holds the
    // buttons and fields named in the catalogue.
    RequestButtons(Ui::FrmMain &ui, QWidget *window, Session *session, bool &addToList,
                   bool &capture);

    // The common steps of a catalogue button: mark, build, frame, capture,
    // add-to-list, send.
    void run(const Catalogue::Request &row);
    // A request's frame as its button builds it, from the fields as they are
    // now; nullopt after a refusal, which is shown.
    std::optional<QByteArray> frameOf(const Catalogue::Request &row);
    // Sends the register option as the form shows it to the session.
    void pushRegisterForm();

signals:
    void messageAsked(const QString &text, const QString &title);
    // A frame to send; added to the command list first (as `line` when not
    // null) when `honoursList` is set and the add-to-list mode is armed.
    void sendAsked(const QByteArray &frame, bool honoursList, const QString &line);

private:
    QString fieldText(const QString &objectName) const;
    Framing::Protocol protocol() const;
    void refuse(const QString &text);
    std::optional<quint8> address();
    void download();
    void sendCanPayload();
    void protocolSwitched();

    Ui::FrmMain &m_ui;
    QWidget *m_window;
    Session *m_session;
    bool &m_addToList;
    bool &m_capture;
};
