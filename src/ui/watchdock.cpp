// The plot opens where it can be seen: docked below the working page when the
// screen has room for both, otherwise floating, as wide as the window and
// within the screen's free area. Where the user puts it (docked or floating,
// its size and place, open or closed) is remembered when it changes.
#include "ui/watchdock.h"

#include "commands/catalogue.h"
#include "link/session.h"
#include "ui/codetexts.h"
#include "ui/plotview.h"
#include "ui/requestbuttons.h"
#include "ui/settings.h"
#include "ui/watchpanel.h"
#include "ui_frmmain.h"

#include <QComboBox>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QTimer>

namespace {

// The floating plot's size the first time it opens: at least this tall.
constexpr int FloatingHeight = 420;
// Its place is written this long after the last move or resize.
constexpr int RememberMs = 500;
// The version of the window's state the place is stored with.
constexpr int PlaceVersion = 1;

// A frame moved (and, when larger, shrunk) into an area.
QRect within(QRect frame, const QRect &area) {
    frame.setWidth(std::min(frame.width(), area.width()));
    frame.setHeight(std::min(frame.height(), area.height()));
    frame.moveLeft(std::clamp(frame.left(), area.left(), area.right() - frame.width() + 1));
    frame.moveTop(std::clamp(frame.top(), area.top(), area.bottom() - frame.height() + 1));
    return frame;
}

// Reports a dock's moves and resizes.
class PlaceWatch : public QObject {
public:
    PlaceWatch(QObject *parent, std::function<void()> changed)
        : QObject(parent), m_changed(std::move(changed)) {}

protected:
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Move || e->type() == QEvent::Resize)
            m_changed();
        return false;
    }

private:
    std::function<void()> m_changed;
};

} // namespace

WatchDock::WatchDock(Ui::FrmMain &ui, QMainWindow *window, Session *session,
                     RequestButtons *requests)
    : m_window(window), m_session(session), m_requests(requests) {
    m_dock = new QDockWidget(window);
    CodeTexts::bind(m_dock, "WatchDock", QT_TRANSLATE_NOOP("WatchDock", "曲线"));
    m_dock->setObjectName(QStringLiteral("Plot"));
    auto *body = new QWidget(m_dock);
    m_watch = new WatchPanel(body);
    m_plot = new PlotView(body);
    auto *layout = new QHBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_watch);
    layout->addWidget(m_plot, 1);
    m_dock->setWidget(body);
    window->addDockWidget(Qt::BottomDockWidgetArea, m_dock);
    // The working page takes the whole window on a small screen: the plot
    // starts hidden.
    m_dock->hide();
    QAction *show = m_dock->toggleViewAction();
    show->setObjectName(QStringLiteral("PlotShow"));
    connect(show, &QAction::triggered, this, [this](bool on) {
        if (on)
            place();
    });
    window->menuBar()->addAction(show);

    m_plot->model().setEpochUs(m_session->epochUs());
    m_plot->setClock([s = m_session] { return s->nowUs(); });
    m_plot->chooseSavePath = [this](const QString &title, const QString &filter) {
        return chooseFile ? chooseFile(true, title, filter) : QString();
    };
    m_plot->ask = [this](const QString &text, const QString &title) {
        return !ask || ask(text, title);
    };
    m_plot->message = [this](const QString &text) { emit messageAsked(text, QString()); };

    connect(m_watch, &WatchPanel::runToggled, this, &WatchDock::toggled);
    connect(m_watch, &WatchPanel::choicesChanged, this, &WatchDock::changed);
    connect(m_watch, &WatchPanel::choicesChanged, this, &WatchDock::choicesChanged);
    // A running watch takes a new mode or address at once.
    connect(ui.Combo7, &QComboBox::currentTextChanged, this, &WatchDock::changed);
    connect(ui.Text23, &QLineEdit::editingFinished, this, &WatchDock::changed);
    connect(m_session, &Session::watchStopped, this, [this] {
        // A stop that a later start has overtaken leaves the button alone.
        if (!m_session->watching())
            m_watch->showRunning(false);
    });
}

QList<quint8> WatchDock::codes() const {
    return m_watch->codes();
}

void WatchDock::setCodes(const QList<quint8> &codes) {
    m_watch->setCodes(codes);
}

int WatchDock::interval() const {
    return m_watch->interval();
}

void WatchDock::setInterval(int ms) {
    m_watch->setInterval(ms);
}

std::optional<QList<QByteArray>> WatchDock::frames() {
    QList<QByteArray> frames;
    for (const quint8 code : m_watch->codes()) {
        const auto &rows = Catalogue::requests();
        const auto row =
            std::find_if(rows.begin(), rows.end(), [code](const Catalogue::Request &r) {
                return r.code == code && r.mark == Catalogue::Mark::Read;
            });
        if (row == rows.end())
            continue;
        const std::optional<QByteArray> frame = m_requests->frameOf(*row);
        if (!frame)
            return std::nullopt;
        frames.append(*frame);
    }
    return frames;
}

void WatchDock::toggled(bool on) {
    if (!on) {
        QMetaObject::invokeMethod(m_session, &Session::stopWatch, Qt::QueuedConnection);
        return;
    }
    if (!m_session->isOpen()) {
        m_watch->showRunning(false);
        emit statusFlashed(tr("自动查询: 串口未打开"), 3000);
        return;
    }
    const auto frames = this->frames();
    if (!frames || frames->isEmpty()) {
        m_watch->showRunning(false);
        if (frames)
            emit statusFlashed(tr("自动查询: 请勾选要查询的项目"), 3000);
        return;
    }
    QMetaObject::invokeMethod(
        m_session,
        [s = m_session, frames = *frames, interval = m_watch->interval()] {
            s->startWatch(frames, interval);
        },
        Qt::QueuedConnection);
}

void WatchDock::changed() {
    if (m_watch->isRunning())
        toggled(true);
}

void WatchDock::place() {
    // Placed once: afterwards it opens where the user left it.
    if (m_dock->property("placed").toBool())
        return;
    m_dock->setProperty("placed", true);
    const QScreen *screen = m_window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Out of the window's layout while the page's own needs are measured.
    m_dock->setFloating(true);
    const int chrome = m_window->frameGeometry().height() - m_window->height();
    const int plotHeight = std::max(FloatingHeight, m_dock->minimumSizeHint().height());
    const int page = std::max(m_window->minimumSizeHint().height(), m_window->height());
    if (page + plotHeight + chrome <= area.height()) {
        // Room below the page: docked, the window taller within the area.
        m_dock->setFloating(false);
        const int before = m_window->height();
        m_window->resize(m_window->width(), page + plotHeight);
        m_window->move(within(m_window->frameGeometry(), area).topLeft());
        m_window->resizeDocks({m_dock}, {m_window->height() - before}, Qt::Vertical);
        return;
    }
    // As wide as the window and at the bottom of the free area, its title
    // bar included.
    const QRect window = m_window->frameGeometry();
    const QSize size(
        std::min(window.width(), area.width()),
        std::min(area.height(), std::max(FloatingHeight, m_dock->minimumSizeHint().height())));
    const QRect frame =
        within(QRect(QPoint(window.left(), area.bottom() - size.height() + 1), size), area);
    m_dock->setGeometry(frame);
    // The window system's frame is known once shown: moved inside again.
    QTimer::singleShot(0, m_dock, [dock = m_dock, area] {
        const QRect outer = dock->frameGeometry();
        const QRect inner = dock->geometry();
        const QRect fitted = within(outer, area);
        if (fitted != outer)
            dock->setGeometry(
                fitted.adjusted(inner.left() - outer.left(), inner.top() - outer.top(),
                                inner.right() - outer.right(), inner.bottom() - outer.bottom()));
    });
}

QByteArray WatchDock::placeState() const {
    return m_window->saveState(PlaceVersion);
}

void WatchDock::rememberPlace(QSettings &settings) {
    const QByteArray state = settings.value(SettingsKey::PlotPlace).toByteArray();
    if (!state.isEmpty() && m_window->restoreState(state, PlaceVersion)) {
        m_dock->setProperty("placed", true);
        // A place on a screen that is gone or smaller is moved onto this one.
        if (m_dock->isFloating())
            if (const QScreen *screen = m_window->screen())
                m_dock->setGeometry(within(m_dock->geometry(), screen->availableGeometry()));
    }
    auto *later = new QTimer(m_dock);
    later->setSingleShot(true);
    later->setInterval(RememberMs);
    connect(later, &QTimer::timeout, this,
            [this, s = &settings] { s->setValue(SettingsKey::PlotPlace, placeState()); });
    auto changed = [later] { later->start(); };
    connect(m_dock, &QDockWidget::topLevelChanged, later, changed);
    connect(m_dock, &QDockWidget::dockLocationChanged, later, changed);
    connect(m_dock, &QDockWidget::visibilityChanged, later, changed);
    m_dock->installEventFilter(new PlaceWatch(m_dock, changed));
}
