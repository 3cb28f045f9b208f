/*
 * Wires the frame workbench's buttons to the boxes of the window's form. Each of the four send
 * buttons and its ">" twin call the same sender, the twin first setting the window's add-to-list
 * flag, and each sender ends in sendAsked; the CRC, LRC and hex/text buttons only rewrite the
 * boxes. The form and the flag are held by reference, so both must outlive this object.
 */
#include "ui/workbench.h"

#include "codec/checksum.h"
#include "codec/cp936.h"
#include "codec/hextext.h"
#include "commands/extended.h"
#include "ui_frmmain.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <array>
#include <functional>

Workbench::Workbench(Ui::FrmMain &ui, bool &addToList) : m_ui(ui), m_addToList(addToList) {
    // Order matters: entry i is paired with plus[i] below, in the order raw, RTU, ASCII, then
    // text.
    const std::array<std::pair<QPushButton *, std::function<void()>>, 4> senders{{
        {ui.Command1, [this] { sendTyped(std::nullopt); }},
        {ui.Command11, [this] { sendTyped(Framing::Protocol::Rtu); }},
        {ui.Command10, [this] { sendTyped(Framing::Protocol::Ascii); }},
        {ui.Command37, [this] { sendString(); }},
    }};
    // ">" buttons beside them arm the list mode first.
    const std::array<QAbstractButton *, 4> plus{ui.Command79, ui.Command80, ui.Command77,
                                                ui.Command78};
    for (std::size_t i = 0; i < senders.size(); ++i) {
        const auto send = senders[i].second;
        connect(senders[i].first, &QPushButton::clicked, this, send);
        // The sender is captured by value, so each ">" button keeps its own copy after the local
        // array is gone.
        connect(plus[i], &QAbstractButton::clicked, this, [this, send] {
            // The flag is set before the sender runs; a sender that returns early on an empty box
            // leaves it set.
            m_addToList = true;
            send();
        });
    }

    connect(ui.Command8, &QPushButton::clicked, this, &Workbench::crc);
    connect(ui.Command2, &QPushButton::clicked, this, [this] {
        // Does what the CRC button does, then swaps the halves: a result "A1B2" first gives Text2
        // "A1" and Text3 "B2", and ends with Text2 "B2" and Text3 "A1". Nothing is swapped when
        // Text1 holds no bytes.
        if (!crc())
            return;
        const QString low = m_ui.Text2->text();
        m_ui.Text2->setText(m_ui.Text3->text());
        m_ui.Text3->setText(low);
    });
    connect(ui.Command9, &QPushButton::clicked, this, [this] {
        const QByteArray bytes = HexText::parsePairs(m_ui.Text1->text());
        if (!bytes.isEmpty())
            m_ui.Text4->setText(HexText::bare(CommSetting::CalcLRC(bytes)));
    });
    connect(ui.Command5, &QPushButton::clicked, this,
            [this] { m_ui.Text1->setText(CommSetting::StringToHex(m_ui.Text5->text())); });
    connect(ui.Command56, &QPushButton::clicked, this, [this] {
        // The spaces between the pairs are removed before the hex is read back as text.
        QString hex = m_ui.Text1->text();
        hex.remove(u' ');
        m_ui.Text5->setText(CommSetting::HexToString(hex));
    });
}

bool Workbench::crc() {
    const QByteArray bytes = HexText::parsePairs(m_ui.Text1->text());
    if (bytes.isEmpty())
        return false;
    const QString text = CommSetting::CalcCRC16(bytes);
    // The first two characters go to Text2 and the last two to Text3, so a four-character result
    // splits evenly.
    m_ui.Text2->setText(text.left(2));
    m_ui.Text3->setText(text.right(2));
    return true;
}

// The typed bytes raw, as RTU, or as ASCII.
void Workbench::sendTyped(std::optional<Framing::Protocol> framing) {
    // Check2 is cleared even when nothing ends up being sent.
    m_ui.Check2->setChecked(false);
    if (m_ui.Text1->text().isEmpty())
        return;
    const QByteArray bytes = HexText::parsePairs(m_ui.Text1->text());
    if (bytes.isEmpty())
        return; // only blanks: nothing to send, the list mode stays armed
    // The line is null here, whereas sendString passes the typed text as the list line.
    emit sendAsked(framing ? Framing::frame(bytes, *framing) : bytes, true, QString());
}

void Workbench::sendString() {
    const QString text = m_ui.Text5->text();
    m_ui.Check2->setChecked(false);
    if (text.isEmpty())
        return;
    // The list line is the text itself; the bytes are its code page 936 codes.
    emit sendAsked(Cp936::encode(text), true, text);
}
