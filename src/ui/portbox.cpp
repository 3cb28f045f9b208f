#include "ui/portbox.h"

#include "link/session.h"
#include "transport/portname.h"
#include "transport/portsettings.h"
#include "transport/portwatcher.h"
#include "transport/transport.h"
#include "ui/codetexts.h"
#include "ui/insession.h"
#include "ui/settings.h"
#include "ui_frmmain.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

PortBox::PortBox(Ui::FrmMain &ui, Session *session, PortMap ports, QMenuBar *menus)
    : m_ui(ui), m_session(session), m_ports(std::move(ports)) {
    connect(m_session, &Session::lost, this, &PortBox::lost);
    connect(m_session, &Session::reconnecting, this,
            [this](const QString &device, const QString &) { waiting(device); });
    connect(m_session, &Session::reconnected, this, &PortBox::reconnected);
    connect(m_session, &Session::opened, this, &PortBox::opened);
    connect(m_session, &Session::openFailed, this,
            [this](const QString &, const QString &reason) { openFailed(reason); });
    // A server's answer to the line settings shows when it comes.
    connect(m_session, &Session::lineChanged, this, [this] {
        if (m_openPort && m_session->isOpen()) {
            showOpenStatus();
            showDevice();
        }
    });

    QMenu *menu = menus->addMenu(QString());
    CodeTexts::bind(menu, "PortBox", QT_TRANSLATE_NOOP("PortBox", "串口"));
    menu->setObjectName(QStringLiteral("PortMenu"));
    m_autoReconnect = menu->addAction(QString());
    CodeTexts::bind(m_autoReconnect, "PortBox", QT_TRANSLATE_NOOP("PortBox", "自动重连"));
    m_autoReconnect->setObjectName(QStringLiteral("AutoReconnect"));
    m_autoReconnect->setCheckable(true);
    m_autoReconnect->setChecked(true);
    connect(m_autoReconnect, &QAction::toggled, this, &PortBox::applyAutoReconnect);
    // Another window for another port, in this program.
    QAction *newWindow = menu->addAction(QString());
    CodeTexts::bind(newWindow, "PortBox", QT_TRANSLATE_NOOP("PortBox", "新窗口"));
    newWindow->setObjectName(QStringLiteral("NewWindow"));
    newWindow->setShortcut(QKeySequence::New);
    connect(newWindow, &QAction::triggered, this, &PortBox::newWindowAsked);
    connect(m_autoReconnect, &QAction::triggered, this,
            [this](bool on) { emit choiceMade(SettingsKey::AutoReconnect, on); });

    // What the chosen COMn opens, on a row of its own under the port box.
    m_device = new QLabel(ui.Frame4);
    m_device->setObjectName(QStringLiteral("PortDevice"));
    m_device->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_device->setMinimumWidth(0);
    m_device->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    if (auto *grid = qobject_cast<QGridLayout *>(ui.Combo1->parentWidget()->layout()))
        grid->addWidget(m_device, grid->rowCount(), 0, 1, grid->columnCount());
    connect(ui.Combo1, &QComboBox::currentTextChanged, this, &PortBox::showDevice);

    // The system's ports are listed off this thread; the label and the
    // mapping follow each change.
    m_watcher = std::make_unique<PortWatcher>(m_ports.lister());
    connect(m_watcher.get(), &PortWatcher::changed, this, [this](const QList<ListedPort> &listed) {
        m_ports.setListed(listed);
        showDevice();
    });
    m_watcher->start();

    connect(ui.Command32, &QPushButton::clicked, this, &PortBox::open);
    connect(ui.Command33, &QPushButton::clicked, this, &PortBox::close);
    ui.Combo1->installEventFilter(this);
    setControls(false);
}

PortBox::~PortBox() = default;

bool PortBox::eventFilter(QObject *watched, QEvent *event) {
    // Listing the system's serial ports takes a while and may change while
    // the window is open.
    if (watched == m_ui.Combo1 && event->type() == QEvent::ToolTip)
        m_ui.Combo1->setToolTip(m_ports.describe());
    return QObject::eventFilter(watched, event);
}

void PortBox::setControls(bool open) {
    m_ui.Combo1->setEnabled(!open);
    m_ui.Combo2->setEnabled(!open);
    m_ui.Command32->setEnabled(!open);
    m_ui.Command33->setEnabled(open);
}

void PortBox::release() {
    m_ports.unpin(m_openPort);
    m_openPort = 0;
}

void PortBox::open() {
    const QString settings = PortSettings::settingsText(m_ui.Combo2->currentText());
    inSessionAndWait(m_session, [s = m_session] { s->close(); });
    release();
    const auto number = PortSettings::portNumber(m_ui.Combo1->currentText());
    if (!number) {
        emit messageAsked(tr("请选择正确的串口名"), QString());
        return;
    }
    QString error;
    const auto line = PortSettings::parse(settings, &error);
    // The port opens the adapter listed now, and keeps it while open.
    m_ports.setListed(m_ports.lister()());
    const QString device = m_ports.device(*number);
    m_ports.pin(*number);
    if (line && device.isEmpty())
        error = tr("COM%1 没有对应的串口设备").arg(*number);
    // A malformed network name is refused before anything is opened.
    const bool named = !device.isEmpty() && Transport::check(device, &error);
    bool isOpen = false;
    bool connecting = false;
    if (line && named && heldElsewhere && heldElsewhere(device))
        error = tr("%1 已在另一个窗口中打开").arg(device);
    else if (line && named)
        inSessionAndWait(m_session, [&, locate = m_ports.locator(*number),
                                     every = m_ports.locatorIntervalMs(*number)] {
            isOpen = m_session->open(device, *line, &error, locate, every);
            connecting = isOpen && m_session->connecting();
        });
    m_openPort = isOpen ? *number : 0;
    if (!isOpen) {
        m_ports.unpin(*number);
        emit statusAsked(nullptr);
        emit messageAsked(tr("串口打开失败:") + error, QString());
        return;
    }
    setControls(true);
    if (connecting) {
        // Nothing waits on the connect; "关闭" abandons it.
        emit statusAsked([device] { return tr("正在连接: ") + device; });
        return;
    }
    showOpenStatus();
}

void PortBox::close() {
    inSessionAndWait(m_session, [s = m_session] { s->close(); });
    release();
    setControls(false);
    emit statusAsked(nullptr);
}

void PortBox::lost(const QString &reason) {
    emit lineLost();
    release();
    setControls(false);
    emit statusAsked([] { return tr("串口已断开"); });
    emit messageAsked(tr("串口连接已断开:") + reason, QString());
}

void PortBox::showOpenStatus() {
    emit statusAsked([s = m_session, n = m_openPort] {
        return QStringLiteral("COM%1 → %2  %3").arg(n).arg(s->device(), s->lineText());
    });
}

void PortBox::opened() {
    if (!m_openPort || !m_session->isOpen())
        return; // closed again before this arrived
    showOpenStatus();
    showDevice();
}

void PortBox::openFailed(const QString &reason) {
    if (!m_openPort)
        return; // abandoned by "关闭"
    release();
    setControls(false);
    emit statusAsked(nullptr);
    emit messageAsked(tr("串口打开失败:") + reason, QString());
}

bool PortBox::autoReconnect() const {
    return m_autoReconnect->isChecked();
}

void PortBox::setAutoReconnect(bool on) {
    m_autoReconnect->setChecked(on); // toggled() applies it
}

void PortBox::applyAutoReconnect(bool on) {
    bool waitEnded = false;
    inSessionAndWait(m_session, [&waitEnded, s = m_session, on] {
        waitEnded = s->waiting() && !on;
        s->setAutoReconnect(on);
    });
    if (!waitEnded)
        return;
    // Turning it off during a wait closes the port.
    release();
    setControls(false);
    emit statusAsked([] { return tr("串口已断开"); });
}

void PortBox::waiting(const QString &device) {
    emit lineLost();
    // "关闭" stays enabled: it ends the wait.
    emit statusAsked([device] { return tr("串口已断开，等待重新连接: ") + device; });
}

void PortBox::reconnected(const QString &device) {
    if (!m_session->isOpen())
        return; // closed again before this arrived
    emit statusAsked([device] { return tr("串口已重新连接: ") + device; });
    showDevice();
}

void PortBox::showDevice() {
    const auto n = PortSettings::portNumber(m_ui.Combo1->currentText());
    QString text = n ? m_ports.label(*n) : QString();
    // A network port shows the line settings in force there (a server may
    // have applied another rate than the one asked for).
    if (n && *n == m_openPort && m_session->isOpen() && PortName::looksNetwork(m_session->device()))
        text += QStringLiteral(" · ") + m_session->lineText();
    m_device->setText(text.isEmpty() ? tr("未找到设备") : text);
    m_device->setToolTip(m_device->text());
}
