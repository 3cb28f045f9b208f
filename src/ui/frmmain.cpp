#include "ui/frmmain.h"

#include "automation/commandlist.h"
#include "commands/language.h"
#include "transport/routedlink.h"
#include "transport/transport.h"
#include "ui/commandlistpanel.h"
#include "ui/indicator.h"
#include "ui/insession.h"
#include "ui/logmenu.h"
#include "ui/opaquefield.h"
#include "ui/plotview.h"
#include "ui/portbox.h"
#include "ui/replyview.h"
#include "ui/requestbuttons.h"
#include "ui/settings.h"
#include "ui/settingspanel.h"
#include "ui/watchdock.h"
#include "ui/workbench.h"
#include "ui_frmmain.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTextBrowser>

static void initTexts() {
    Q_INIT_RESOURCE(texts);
}

namespace {
// A page in the installed language: the translated copy under the language's
// folder, the Chinese page itself when there is none.
QString pageText(const QString &name) {
    QFile translated(QStringLiteral(":/text/%1/%2").arg(Language::current(), name));
    QFile f(QStringLiteral(":/text/") + name);
    QFile &page =
        Language::current() != QLatin1String("zh") && translated.exists() ? translated : f;
    return page.open(QIODevice::ReadOnly) ? QString::fromUtf8(page.readAll()) : QString();
}

// Replies set their fields at most this often (a screen refresh).
constexpr qint64 FrameMs = 16;
} // namespace

FrmMain::FrmMain(PortMap ports, SerialLink *link, QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::FrmMain>()),
      m_session(new Session(link ? link : Transport::link())) {
    initTexts();
    ui->setupUi(this);
    m_traffic = std::make_unique<TrafficPanel>(ui->RichTextBox2, ui->Label44, ui->RichTextBox1,
                                               ui->Label45);
    // The fields and counters a stream of frames changes many times a second
    // repaint alone, not the panels behind them.
    for (QWidget *field : ReplyView::valueFields(*ui))
        OpaqueField::keep(field);
    for (QWidget *count : {ui->Label44, ui->Label45})
        OpaqueField::keep(count);
    // The static pages are laid out when first shown, not at start-up.
    connect(ui->SSTab1, &QTabWidget::currentChanged, this, &FrmMain::loadPageTexts);

    // The session and its link run on their own thread from here on.
    m_thread.setObjectName(QStringLiteral("session"));
    m_session->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_session, &QObject::deleteLater);
    m_thread.start(QThread::TimeCriticalPriority);
    connect(m_session, &Session::refused, this,
            [this](const QString &text) { message(text, tr("系统提示")); });
    connect(m_session, &Session::recorded, &m_records, &RecordQueue::push, Qt::DirectConnection);
    connect(&m_records, &RecordQueue::ready, this, &FrmMain::scheduleTake, Qt::QueuedConnection);
    m_take.setSingleShot(true);
    connect(&m_take, &QTimer::timeout, this, &FrmMain::takeRecords);

    // Indicators: the run-state lamp starts in the normal colour, the others black.
    ui->Shape1->setFillColor(palette().color(QPalette::WindowText));
    for (Indicator *s : {ui->Shape2, ui->Shape3, ui->Shape4, ui->Shape5, ui->Shape6, ui->Shape7,
                         ui->Shape8, ui->Shape9})
        s->setFillColor(Qt::black);

    // The frames recorded before the click are cleared with the view.
    connect(ui->Command6, &QPushButton::clicked, this, [this] {
        takeIntoViews();
        m_traffic->clearSent();
    });
    connect(ui->Command36, &QPushButton::clicked, this, [this] {
        takeIntoViews();
        m_traffic->clearReceived();
    });

    // Traffic in a fixed-pitch face that has the control-character pictures;
    // Chinese captions fall back to the system's CJK face.
    QFont traffic;
    traffic.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("FreeMono"),
                         QStringLiteral("WenQuanYi Micro Hei Mono")});
    traffic.setStyleHint(QFont::Monospace);
    traffic.setPointSizeF(font().pointSizeF());
    for (QPlainTextEdit *view : {ui->RichTextBox1, ui->RichTextBox2})
        view->setFont(traffic);
    // The byte counters change with every redraw under a stream: at a fixed
    // size (room for nine digits) a new count repaints the label alone
    // instead of laying out and repainting the whole page.
    for (QLabel *count : {ui->Label44, ui->Label45})
        count->setFixedSize(std::max(count->minimumWidth(), count->fontMetrics().horizontalAdvance(
                                                                QStringLiteral("000000000"))),
                            count->sizeHint().height());

    fitButtons();
    // The layouts take the narrower buttons once their size requests have
    // been handled, after the first show.
    QTimer::singleShot(0, this, [this] {
        if (!m_restoredGeometry.isEmpty()) {
            restoreGeometry(m_restoredGeometry);
            return;
        }
        QSize want = QSize(1360, 690).expandedTo(minimumSizeHint());
        const QScreen *screen = this->screen();
        if (!screen) {
            resize(want);
            return;
        }
        // The frame (title bar and borders) must fit the screen's free area
        // too; before the window manager has framed the window, room for a
        // title bar is assumed.
        const QRect free = screen->availableGeometry();
        const QSize frame = (frameGeometry().size() - size()).expandedTo(QSize(8, 30));
        want = want.boundedTo(free.size() - frame).expandedTo(minimumSizeHint());
        resize(want);
        if (!free.contains(frameGeometry()) && want.width() + frame.width() <= free.width() &&
            want.height() + frame.height() <= free.height())
            move(free.topLeft());
    });

    makePanels(std::move(ports));

    // The language box shows the language in force; choosing one installs it.
    ui->Combo10->setCurrentIndex(std::max(0, int(Language::codes().indexOf(Language::current()))));
    connect(ui->Combo10, &QComboBox::activated, this, &FrmMain::languageActivated);
}

void FrmMain::makePanels(PortMap ports) {
    // In the order of their menus on the menu bar: "串口", "时间戳", "记录",
    // "曲线", "控制器".
    m_portBox = std::make_unique<PortBox>(*ui, m_session, std::move(ports), menuBar());
    m_requests = std::make_unique<RequestButtons>(*ui, this, m_session, AddListFlag, IoSubstFlag);
    m_list = std::make_unique<CommandListPanel>(*ui, m_session);
    m_workbench = std::make_unique<Workbench>(*ui, AddListFlag);
    m_log = std::make_unique<LogMenu>(m_session, menuBar(), statusBar());
    m_watchDock = std::make_unique<WatchDock>(*ui, this, m_session, m_requests.get());
    m_settingsPanel = new SettingsPanel(this, m_session);

    // Each panel's messages, status lines and choices are the window's.
    connect(m_portBox.get(), &PortBox::messageAsked, this, &FrmMain::message);
    connect(m_requests.get(), &RequestButtons::messageAsked, this, &FrmMain::message);
    connect(m_list.get(), &CommandListPanel::messageAsked, this, &FrmMain::message);
    connect(m_log.get(), &LogMenu::messageAsked, this, &FrmMain::message);
    connect(m_watchDock.get(), &WatchDock::messageAsked, this, &FrmMain::message);
    connect(m_portBox.get(), &PortBox::statusAsked, this, &FrmMain::showStatus);
    connect(m_watchDock.get(), &WatchDock::statusFlashed, statusBar(), &QStatusBar::showMessage);
    connect(m_portBox.get(), &PortBox::choiceMade, this, &FrmMain::keep);
    connect(m_list.get(), &CommandListPanel::choiceMade, this, &FrmMain::keep);
    connect(m_log.get(), &LogMenu::choiceMade, this, &FrmMain::keep);
    connect(m_watchDock.get(), &WatchDock::choicesChanged, this, &FrmMain::keepWatchChoices);
    connect(m_portBox.get(), &PortBox::newWindowAsked, this, &FrmMain::newWindowAsked);

    // The requests and the workbench send through the window, which adds a
    // frame to the command list when that mode is armed.
    connect(m_requests.get(), &RequestButtons::sendAsked, this, &FrmMain::recordAndSend);
    connect(m_workbench.get(), &Workbench::sendAsked, this, &FrmMain::recordAndSend);
    // A lost line stops the list's run (the session has stopped it already).
    connect(m_portBox.get(), &PortBox::lineLost, m_list.get(), &CommandListPanel::runStopped);
    connect(m_log.get(), &LogMenu::timestampsChanged, this,
            [this](Timestamps mode) { m_traffic->setTimestamps(mode); });

    // The dialogs go through the window's seams, looked up when called:
    // scripts replace them after the window is made.
    m_portBox->heldElsewhere = [this](const QString &device) {
        return portHeldElsewhere && portHeldElsewhere(device);
    };
    auto choose = [this](bool save, const QString &title, const QString &filter) {
        return chooseFile(save, title, filter);
    };
    auto askUser = [this](const QString &text, const QString &title) { return ask(text, title); };
    m_list->chooseFile = choose;
    m_list->ask = askUser;
    m_log->chooseFile = [this](const QString &start, const QString &title, const QString &filter) {
        m_fileStart = start;
        const QString path = chooseFile(true, title, filter);
        m_fileStart.clear();
        return path;
    };
    m_log->ask = askUser;
    m_watchDock->chooseFile = [this](bool save, const QString &title, const QString &filter) {
        return chooseFile ? chooseFile(save, title, filter) : QString();
    };
    m_watchDock->ask = [this](const QString &text, const QString &title) {
        return !ask || ask(text, title);
    };
    chooseFile = [this](bool save, const QString &title, const QString &filter) {
        return save ? QFileDialog::getSaveFileName(
                          this, title, m_fileStart.isEmpty() ? m_list->folder() : m_fileStart,
                          filter, nullptr, QFileDialog::DontConfirmOverwrite)
                    : QFileDialog::getOpenFileName(this, title, m_list->folder(), filter);
    };
    ask = [this](const QString &text, const QString &title) {
        return QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
}

void FrmMain::recordAndSend(const QByteArray &frame, bool honoursList, const QString &line) {
    if (honoursList && AddListFlag) {
        AddListFlag = false;
        m_list->addLine(line.isNull() ? CommandList::frameLine(frame) : line);
    }
    SendComm(frame);
}

void FrmMain::runRequest(const Catalogue::Request &row) {
    m_requests->run(row);
}

bool FrmMain::autoReconnect() const {
    return m_portBox->autoReconnect();
}

void FrmMain::setAutoReconnect(bool on) {
    m_portBox->setAutoReconnect(on);
}

QList<quint8> FrmMain::watchCodes() const {
    return m_watchDock->codes();
}

void FrmMain::setWatchCodes(const QList<quint8> &codes) {
    m_watchDock->setCodes(codes);
}

int FrmMain::watchInterval() const {
    return m_watchDock->interval();
}

void FrmMain::setWatchInterval(int ms) {
    m_watchDock->setInterval(ms);
}

PlotView *FrmMain::plot() const {
    return m_watchDock->plot();
}

void FrmMain::openListFile(const QString &path) {
    m_list->openFile(path);
}

void FrmMain::saveListFile(const QString &path) {
    m_list->saveFile(path);
}

QString FrmMain::listFolder() const {
    return m_list->folder();
}

void FrmMain::setListFolder(const QString &folder) {
    m_list->setFolder(folder);
}

Timestamps FrmMain::timestamps() const {
    return m_log->timestamps();
}

void FrmMain::setTimestamps(Timestamps mode) {
    m_log->setTimestamps(mode);
}

bool FrmMain::startLog(const QString &path) {
    return m_log->startLog(path);
}

void FrmMain::stopLog() {
    m_log->stopLog();
}

QString FrmMain::logFolder() const {
    return m_log->folder();
}

void FrmMain::setLogFolder(const QString &folder) {
    m_log->setFolder(folder);
}

QString FrmMain::suggestedLogPath() const {
    return m_log->suggestedPath();
}

void FrmMain::fitButtons() {
    // Buttons may shrink to their caption when the screen is small.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 14);
}

void FrmMain::languageActivated(int index) {
    const QStringList codes = Language::codes();
    // A typed entry that is no item names no language.
    if (index < 0 || index >= codes.size() || ui->Combo10->itemText(index).isEmpty())
        return;
    const QString code = codes.at(index);
    if (code == Language::current())
        return;
    if (!Language::install(*QCoreApplication::instance(), code))
        return;
    keep(SettingsKey::Language, code);
    emit languageChosen(code);
}

void FrmMain::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QMainWindow::changeEvent(event);
}

void FrmMain::retranslate() {
    // The form's captions; values and fields are not translated and keep what they hold.
    ui->retranslateUi(this);
    ReplyView::retranslateRunState(*ui);
    if (m_status)
        statusBar()->showMessage(m_status());
    // The pages are read again in the new language when next shown.
    for (QTextBrowser *view : {ui->Info1, ui->Info2, ui->RichTextBox3})
        view->clear();
    loadPageTexts();
    m_log->showState();
    fitButtons();
    // The register form's line in the send view follows from the next send on.
    m_requests->pushRegisterForm();
}

void FrmMain::showStatus(std::function<QString()> text) {
    m_status = std::move(text);
    if (m_status)
        statusBar()->showMessage(m_status());
    else
        statusBar()->clearMessage();
}

FrmMain::~FrmMain() {
    // The controls are destroyed after this body, when the window is no longer
    // a FrmMain: nothing they emit while going (the list's model resets as its
    // rows are deleted) may reach the window's handlers any more. The panels,
    // members, are gone by then too, and their connections with them.
    for (QObject *child : findChildren<QObject *>())
        QObject::disconnect(child, nullptr, this, nullptr);
    inSessionAndWait(m_session, [s = m_session] {
        s->close();
        s->stopLog();
    });
    m_thread.quit();
    m_thread.wait();
}

void FrmMain::settle() {
    inSessionAndWait(m_session, [] {});
    QCoreApplication::sendPostedEvents(this);
    takeRecords();
    m_traffic->redraw();
}

TrafficSide FrmMain::sent() {
    takeIntoViews();
    return m_traffic->sent();
}

TrafficSide FrmMain::received() {
    takeIntoViews();
    return m_traffic->received();
}

void FrmMain::takeIntoViews() {
    const QList<Records::Record> records = m_records.take(true);
    if (records.isEmpty())
        return;
    m_traffic->take(records);
    m_inViews += records;
    scheduleTake();
}

void FrmMain::loadPageTexts() {
    const std::array<std::pair<QTextBrowser *, const char *>, 3> pages{
        {{ui->Info1, "page1.html"},
         {ui->Info2, "page2.html"},
         {ui->RichTextBox3, "protocol.html"}}};
    for (const auto &[view, file] : pages)
        if (view->isVisible() && view->document()->isEmpty())
            view->setHtml(pageText(QString::fromLatin1(file)));
}

void FrmMain::SendComm(const QByteArray &frame) {
    if (!m_session->isOpen()) {
        if (m_session->waiting())
            statusBar()->showMessage(tr("串口正在等待重新连接，请求未发送: ") +
                                     m_session->device());
        return;
    }
    inSession(m_session, [s = m_session, frame] { s->SendComm(frame); });
}

void FrmMain::scheduleTake() {
    if (m_take.isActive())
        return;
    // The first batch after a quiet spell is taken at once.
    m_take.start(int(m_taken.isValid() ? std::max<qint64>(0, FrameMs - m_taken.elapsed()) : 0));
}

void FrmMain::takeRecords() {
    m_take.stop();
    // While records flow they are taken once per frame on the timer, without
    // an event per batch; the first empty take re-arms the queue's signal.
    // The frame is counted from the last take that brought records, so a
    // reply after a quiet frame is shown at once.
    QList<Records::Record> records = m_records.take(false);
    if (records.isEmpty())
        records = m_records.take(true);
    if (!records.isEmpty()) {
        m_taken.start();
        m_take.start(int(FrameMs));
    }
    m_traffic->take(records);
    if (!m_inViews.isEmpty())
        records = std::exchange(m_inViews, {}) + records;
    m_watchDock->plot()->take(records);
    const Records::Record *last = nullptr;
    for (const Records::Record &r : records) {
        if (r.kind != Records::Kind::Good || !r.reply)
            continue;
        const Receive::Reply &reply = *r.reply;
        if (reply.value || reply.status || reply.inputs || reply.ioCommand) {
            m_replies.add(reply);
            last = &r;
        }
    }
    // Each control once, to its newest value; the records keep every value.
    for (const Receive::Reply &reply : m_replies.take())
        applyReply(reply);
    if (last)
        emit replyShown(last->timeUs);
}

void FrmMain::applyReply(const Receive::Reply &r) {
    ReplyView::showReply(*ui, r, palette().color(QPalette::WindowText));
}

void FrmMain::message(const QString &text, const QString &title) {
    auto *box = new QMessageBox(QMessageBox::NoIcon,
                                title.isEmpty() ? QApplication::applicationDisplayName() : title,
                                text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    m_box = box;
    box->open();
    emit messageShown(text);
}
