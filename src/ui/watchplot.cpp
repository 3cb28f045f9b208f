// The window's watch and plot: the panel's queries built as their buttons
// build them and polled by the session; the plot fed from the records the
// window takes, in a dock of its own ("曲线").
//
// The plot opens where it can be seen: docked below the working page when the
// screen has room for both, otherwise floating, as wide as the window and
// within the screen's free area. Where the user puts it (docked or floating,
// its size and place, open or closed) is remembered when it changes.
#include "ui/frmmain.h"

#include "ui/codetexts.h"
#include "ui/plotview.h"
#include "ui/settings.h"
#include "ui/watchpanel.h"
#include "ui_frmmain.h"

#include <QDockWidget>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

namespace {

// The floating plot's size the first time it opens: at least this tall.
constexpr int FloatingHeight = 420;
// Its place is written this long after the last move or resize.
constexpr int RememberMs = 500;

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

void FrmMain::bindWatchAndPlot() {
    m_plotDock = new QDockWidget(this);
    CodeTexts::bind(m_plotDock, "FrmMain", QT_TRANSLATE_NOOP("FrmMain", "曲线"));
    m_plotDock->setObjectName(QStringLiteral("Plot"));
    auto *body = new QWidget(m_plotDock);
    m_watch = new WatchPanel(body);
    m_plot = new PlotView(body);
    auto *layout = new QHBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_watch);
    layout->addWidget(m_plot, 1);
    m_plotDock->setWidget(body);
    addDockWidget(Qt::BottomDockWidgetArea, m_plotDock);
    // The working page takes the whole window on a small screen: the plot
    // starts hidden.
    m_plotDock->hide();
    QAction *show = m_plotDock->toggleViewAction();
    show->setObjectName(QStringLiteral("PlotShow"));
    connect(show, &QAction::triggered, this, [this](bool on) {
        if (on)
            placePlot();
    });
    menuBar()->addAction(show);

    m_plot->model().setEpochUs(m_session->epochUs());
    m_plot->setClock([s = m_session] { return s->nowUs(); });
    m_plot->chooseSavePath = [this](const QString &title, const QString &filter) {
        return chooseFile ? chooseFile(true, title, filter) : QString();
    };
    m_plot->ask = [this](const QString &text, const QString &title) {
        return !ask || ask(text, title);
    };
    m_plot->message = [this](const QString &text) { message(text); };

    connect(m_watch, &WatchPanel::runToggled, this, &FrmMain::watchToggled);
    connect(m_watch, &WatchPanel::choicesChanged, this, &FrmMain::watchChanged);
    // A running watch takes a new mode or address at once.
    connect(ui->Combo7, &QComboBox::currentTextChanged, this, &FrmMain::watchChanged);
    connect(ui->Text23, &QLineEdit::editingFinished, this, &FrmMain::watchChanged);
    connect(m_session, &Session::watchStopped, this, [this] {
        // A stop that a later start has overtaken leaves the button alone.
        if (!m_session->watching())
            m_watch->showRunning(false);
    });
}

QList<quint8> FrmMain::watchCodes() const {
    return m_watch->codes();
}

void FrmMain::setWatchCodes(const QList<quint8> &codes) {
    m_watch->setCodes(codes);
}

int FrmMain::watchInterval() const {
    return m_watch->interval();
}

void FrmMain::setWatchInterval(int ms) {
    m_watch->setInterval(ms);
}

std::optional<QList<QByteArray>> FrmMain::watchFrames() {
    QList<QByteArray> frames;
    for (const quint8 code : m_watch->codes()) {
        const auto &rows = Catalogue::requests();
        const auto row =
            std::find_if(rows.begin(), rows.end(), [code](const Catalogue::Request &r) {
                return r.code == code && r.mark == Catalogue::Mark::Read;
            });
        if (row == rows.end())
            continue;
        const Catalogue::Built built =
            Catalogue::build(*row, [this](const QString &name) { return fieldText(name); });
        if (built.refusal) {
            message(built.refusal->message, tr("系统提示"));
            return std::nullopt;
        }
        frames.append(Catalogue::frame(*row, built.request, protocol()));
    }
    return frames;
}

void FrmMain::watchToggled(bool on) {
    if (!on) {
        QMetaObject::invokeMethod(m_session, &Session::stopWatch, Qt::QueuedConnection);
        return;
    }
    if (!portOpen()) {
        m_watch->showRunning(false);
        statusBar()->showMessage(tr("自动查询: 串口未打开"), 3000);
        return;
    }
    const auto frames = watchFrames();
    if (!frames || frames->isEmpty()) {
        m_watch->showRunning(false);
        if (frames)
            statusBar()->showMessage(tr("自动查询: 请勾选要查询的项目"), 3000);
        return;
    }
    QMetaObject::invokeMethod(
        m_session,
        [s = m_session, frames = *frames, interval = m_watch->interval()] {
            s->startWatch(frames, interval);
        },
        Qt::QueuedConnection);
}

void FrmMain::watchChanged() {
    if (m_watch->isRunning())
        watchToggled(true);
}

void FrmMain::placePlot() {
    // Placed once: afterwards it opens where the user left it.
    if (m_plotDock->property("placed").toBool())
        return;
    m_plotDock->setProperty("placed", true);
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Out of the window's layout while the page's own needs are measured.
    m_plotDock->setFloating(true);
    const int chrome = frameGeometry().height() - height();
    const int plotHeight = std::max(FloatingHeight, m_plotDock->minimumSizeHint().height());
    const int page = std::max(minimumSizeHint().height(), height());
    if (page + plotHeight + chrome <= area.height()) {
        // Room below the page: docked, the window taller within the area.
        m_plotDock->setFloating(false);
        const int before = height();
        resize(width(), page + plotHeight);
        move(within(frameGeometry(), area).topLeft());
        resizeDocks({m_plotDock}, {height() - before}, Qt::Vertical);
        return;
    }
    // As wide as the window and at the bottom of the free area, its title
    // bar included.
    const QRect window = frameGeometry();
    const QSize size(
        std::min(window.width(), area.width()),
        std::min(area.height(), std::max(FloatingHeight, m_plotDock->minimumSizeHint().height())));
    const QRect frame =
        within(QRect(QPoint(window.left(), area.bottom() - size.height() + 1), size), area);
    m_plotDock->setGeometry(frame);
    // The window system's frame is known once shown: moved inside again.
    QTimer::singleShot(0, m_plotDock, [dock = m_plotDock, area] {
        const QRect outer = dock->frameGeometry();
        const QRect inner = dock->geometry();
        const QRect fitted = within(outer, area);
        if (fitted != outer)
            dock->setGeometry(
                fitted.adjusted(inner.left() - outer.left(), inner.top() - outer.top(),
                                inner.right() - outer.right(), inner.bottom() - outer.bottom()));
    });
}

void FrmMain::rememberPlotPlace(QSettings &settings) {
    const QByteArray state = settings.value(SettingsKey::PlotPlace).toByteArray();
    if (!state.isEmpty() && restoreState(state, PlotPlaceVersion)) {
        m_plotDock->setProperty("placed", true);
        // A place on a screen that is gone or smaller is moved onto this one.
        if (m_plotDock->isFloating())
            if (const QScreen *screen = this->screen())
                m_plotDock->setGeometry(
                    within(m_plotDock->geometry(), screen->availableGeometry()));
    }
    auto *later = new QTimer(m_plotDock);
    later->setSingleShot(true);
    later->setInterval(RememberMs);
    connect(later, &QTimer::timeout, this, [this, s = &settings] {
        s->setValue(SettingsKey::PlotPlace, saveState(PlotPlaceVersion));
    });
    auto changed = [later] { later->start(); };
    connect(m_plotDock, &QDockWidget::topLevelChanged, later, changed);
    connect(m_plotDock, &QDockWidget::dockLocationChanged, later, changed);
    connect(m_plotDock, &QDockWidget::visibilityChanged, later, changed);
    m_plotDock->installEventFilter(new PlaceWatch(m_plotDock, changed));
}
