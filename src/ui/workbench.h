#pragma once
// The frame workbench: typed bytes (Text1) sent raw, as RTU or as ASCII, a
// typed text (Text5) sent as its code page 936 bytes, each with its ">" button
// that adds the frame to the command list first; the CRC and LRC calculators
// and the hex/text conversions between the two boxes.
#include "codec/framing.h"

#include <QObject>
#include <optional>

namespace Ui {
class FrmMain;
}

class Workbench : public QObject {
    Q_OBJECT
public:
    // `addToList` is the window's one-shot add-to-list mode, armed by the ">"
    // buttons.
    Workbench(Ui::FrmMain &ui, bool &addToList);

signals:
    // A frame to send; added to the command list first (as `line` when not
    // null) when `honoursList` is set and the add-to-list mode is armed.
    void sendAsked(const QByteArray &frame, bool honoursList, const QString &line);

private:
    void sendTyped(std::optional<Framing::Protocol> framing);
    void sendString();
    // Text2 and Text3 take the typed bytes' CRC; false when there are none.
    bool crc();

    Ui::FrmMain &m_ui;
    bool &m_addToList;
};
