/*
 * Wires the request controls of the form to the session and the window. Each catalogue button goes
 * through run, which builds the request from the named fields, frames it in the mode chosen in
 * Combo7, and then either stores it in Text31 as the captured command or emits sendAsked. The
 * add-to-list and capture flags are the window's own bools, held by reference and armed by the
 * trigger buttons. Check2, Option4 and Text34 are pushed to the session on every change, so
 * toggling Check2 inside run also updates the session.
 */
#include "ui/requestbuttons.h"

#include "codec/hextext.h"
#include "codec/number.h"
#include "commands/extended.h"
#include "commands/registerform.h"
#include "link/session.h"
#include "ui/insession.h"
#include "ui_frmmain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

RequestButtons::RequestButtons(Ui::FrmMain &ui, QWidget *window, Session *session, bool &addToList,
                               bool &capture)
    : m_ui(ui), m_window(window), m_session(session), m_addToList(addToList), m_capture(capture) {
    // Every user change of the mode (choice, typing, wheel) switches the buttons.
    connect(ui.Combo7, &QComboBox::currentTextChanged, this, &RequestButtons::protocolSwitched);

    for (const Catalogue::Request &row : Catalogue::requests()) {
        // A catalogue row whose button is not on the window is skipped, not an error.
        auto *button = window->findChild<QPushButton *>(QString::fromLatin1(row.button));
        if (button)
            connect(button, &QPushButton::clicked, this, [this, &row] { run(row); });
    }
    // One-shot buttons arm their mode and run the target as if it were pressed.
    auto bindTriggers = [this, window](const QList<Catalogue::Trigger> &triggers, bool &flag) {
        for (const Catalogue::Trigger &t : triggers) {
            const Catalogue::Request *target = Catalogue::find(QString::fromLatin1(t.target));
            auto *button = window->findChild<QAbstractButton *>(QString::fromLatin1(t.button));
            if (!target || !button)
                continue;
            // The flag is set before run, so run sees the mode armed for this one press.
            connect(button, &QAbstractButton::clicked, this, [this, target, &flag] {
                flag = true;
                run(*target);
            });
        }
    };
    bindTriggers(Catalogue::addToListTriggers(), m_addToList);
    bindTriggers(Catalogue::captureTriggers(), m_capture);

    connect(ui.Command81, &QPushButton::clicked, this, &RequestButtons::download);
    connect(ui.Command106, &QPushButton::clicked, this, &RequestButtons::sendCanPayload);
    // The register option enables what belongs to it, whoever ticks it.
    connect(ui.Check2, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget *w : std::initializer_list<QWidget *>{m_ui.Command3, m_ui.Option3,
                                                           m_ui.Option4, m_ui.Text34})
            w->setEnabled(on);
    });
    // The session applies the register option to every send, the runner's too.
    connect(ui.Check2, &QCheckBox::toggled, this, &RequestButtons::pushRegisterForm);
    connect(ui.Option4, &QRadioButton::toggled, this, &RequestButtons::pushRegisterForm);
    connect(ui.Text34, &QLineEdit::textChanged, this, &RequestButtons::pushRegisterForm);
}

// A line edit of that name wins over a combo box; an empty string comes back when neither exists.
QString RequestButtons::fieldText(const QString &objectName) const {
    if (auto *edit = m_window->findChild<QLineEdit *>(objectName))
        return edit->text();
    if (auto *combo = m_window->findChild<QComboBox *>(objectName))
        return combo->currentText();
    return {};
}

Framing::Protocol RequestButtons::protocol() const {
    return Framing::protocolFromText(m_ui.Combo7->currentText());
}

std::optional<QByteArray> RequestButtons::frameOf(const Catalogue::Request &row) {
    const Catalogue::Built built =
        Catalogue::build(row, [this](const QString &name) { return fieldText(name); });
    // A refusal is shown and yields nullopt, so callers only need to check the optional.
    if (built.refusal) {
        refuse(built.refusal->message);
        return std::nullopt;
    }
    return Catalogue::frame(row, built.request, protocol());
}

void RequestButtons::run(const Catalogue::Request &row) {
    // Unchecking Check2 here reaches the session through pushRegisterForm before the frame is
    // built and sent.
    if (row.registerOption != Catalogue::RegisterOption::Keep)
        m_ui.Check2->setChecked(false);
    if (row.mark == Catalogue::Mark::Read)
        m_ui.Option3->setChecked(true);
    else if (row.mark == Catalogue::Mark::Write)
        m_ui.Option4->setChecked(true);

    const std::optional<QByteArray> frame = frameOf(row);
    if (!frame)
        return;
    if (row.capture && m_capture) {
        // Capture: the frame without address and checksum becomes the stored command.
        m_capture = false;
        // Drops the first byte and the last two. For example, an 8-byte frame gives mid(1, 5),
        // bytes 1 to 5.
        m_ui.Text31->setText(HexText::spaced(frame->mid(1, frame->size() - 3)));
        return;
    }
    emit sendAsked(*frame, row.addToList, QString());
    // For OffAround the option is re-checked only after sendAsked, so it is off for this one send.
    if (row.registerOption == Catalogue::RegisterOption::OffAround)
        m_ui.Check2->setChecked(true);
}

void RequestButtons::refuse(const QString &text) {
    emit messageAsked(text, tr("系统提示"));
}

std::optional<quint8> RequestButtons::address() {
    const auto a = Number::h8(m_ui.Text23->text());
    // The range message names Text23 by its catalogue field name; the parsed value is returned as
    // is.
    if (!a.ok())
        refuse(Catalogue::rangeMessage(Catalogue::fieldName(QStringLiteral("Text23")), a.range));
    return a.value;
}

void RequestButtons::download() {
    // The register option is cleared even when the download is then refused.
    m_ui.Check2->setChecked(false);
    const IoSubst::Built built =
        IoSubst::download(m_ui.Text23->text(), m_ui.Combo8->currentText(), m_ui.Text31->text());
    if (!built.refusal.isEmpty())
        return refuse(built.refusal);
    // A build with no refusal and no frame sends nothing and shows nothing.
    if (built.frame)
        emit sendAsked(*built.frame, true, QString());
}

void RequestButtons::sendCanPayload() {
    // Write is marked even when the payload is empty and nothing is sent.
    m_ui.Option4->setChecked(true);
    if (m_ui.Text33->text().isEmpty())
        return;
    const auto addr = address();
    if (!addr)
        return;
    emit sendAsked(Framing::rtu(Can::payloadRequest(*addr, m_ui.Text33->text())), true, QString());
}

void RequestButtons::pushRegisterForm() {
    const bool on = m_ui.Check2->isChecked();
    const auto function =
        m_ui.Option4->isChecked() ? RegisterForm::Function::Write : RegisterForm::Function::Read;
    // The checkbox, the function and the offset text are copied into the call, so the session gets
    // the form as it was at this change.
    inSession(m_session, [s = m_session, on, function, offset = m_ui.Text34->text()] {
        s->setRegisterForm(on, function, offset);
    });
}

void RequestButtons::protocolSwitched() {
    // Only the exact text "Modbus RTU" enables Command81 and Command88; any other mode disables
    // both.
    const bool rtu = m_ui.Combo7->currentText() == QLatin1String("Modbus RTU");
    m_ui.Command81->setEnabled(rtu);
    m_ui.Command88->setEnabled(rtu);
}
