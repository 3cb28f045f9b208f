/*
 * Draws the series of a SeriesModel on a chart. The chart either follows the newest data through a
 * chosen time window or shows a fixed span set by the wheel, a rubber band or the pause button.
 * take only feeds the model. A timer calls tick every RedrawMs, and redraw reduces each series to
 * about one point per pixel column of the span. Step series share a hidden axis, each on its own
 * lane; other series get one value axis per value kind, placed left and right in turn. Times are
 * shown in seconds from m_referenceUs, which moves only while following.
 */
#include "ui/plotview.h"

#include "ui/codetexts.h"

#include "link/plotscale.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The windows the time axis can span, µs (0: everything kept).
constexpr std::array<std::pair<const char *, qint64>, 4> Windows{{
    {QT_TRANSLATE_NOOP("PlotView", "10 秒"), 10'000'000},
    {QT_TRANSLATE_NOOP("PlotView", "60 秒"), 60'000'000},
    {QT_TRANSLATE_NOOP("PlotView", "10 分钟"), 600'000'000},
    {QT_TRANSLATE_NOOP("PlotView", "全部"), 0},
}};
// Index into Windows: the 60 s span is selected at start.
constexpr int DefaultWindow = 1;

// A step series' lane: 0/1 drawn at lane * LaneStep + 0 .. 0.8.
constexpr double LaneStep = 1.2;
// Lane 2, for example, draws its 0 at 2.4 and its 1 at 3.2, leaving 0.4 free below lane 3 at 3.6.
constexpr double LaneHigh = 0.8;

// Sets an axis to a scale: the range, and ticks on its round steps.
void apply(QValueAxis *axis, const PlotScale::Scale &scale) {
    // Ticks are anchored at 0, so they fall on multiples of the step; decimals 2, for example,
    // gives the label format %.2f.
    axis->setRange(scale.min, scale.max);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(scale.step);
    axis->setLabelFormat(QStringLiteral("%.") + QString::number(scale.decimals) + u'f');
}

// The chart view with the wheel zooming the time axis and the cursor
// reported.
class ChartView : public QChartView {
public:
    using QChartView::QChartView;
    std::function<void(const QPointF &pos, int delta)> wheeled;
    std::function<void(const QPointF &pos)> hovered;

protected:
    void wheelEvent(QWheelEvent *e) override {
        // Only vertical wheel movement zooms; anything else, or no handler, goes to the base
        // class.
        if (wheeled && e->angleDelta().y() != 0) {
            wheeled(e->position(), e->angleDelta().y());
            e->accept();
            return;
        }
        QChartView::wheelEvent(e);
    }
    void mouseMoveEvent(QMouseEvent *e) override {
        if (hovered)
            hovered(e->position());
        QChartView::mouseMoveEvent(e);
    }
};

} // namespace

PlotView::PlotView(QWidget *parent)
    : QWidget(parent), m_chart(new QChart), m_timeAxis(new QValueAxis(this)),
      m_stepAxis(new QValueAxis(this)) {
    setObjectName(QStringLiteral("PlotView"));
    auto *view = new ChartView(m_chart, this);
    m_view = view;
    view->setObjectName(QStringLiteral("PlotChart"));
    view->setRenderHint(QPainter::Antialiasing, false);
    view->setRubberBand(QChartView::HorizontalRubberBand);
    view->setMouseTracking(true);
    view->wheeled = [this](const QPointF &pos, int delta) {
        const QRectF area = m_chart->plotArea();
        if (area.width() <= 0)
            return;
        // The cursor's place across the plot area (0..1) stays fixed while zooming. Forward
        // shrinks the span to 0.8 times; back widens it 1.25 times, so one step each way gives the
        // span back.
        zoomAround(std::clamp((pos.x() - area.left()) / area.width(), 0.0, 1.0),
                   delta > 0 ? 0.8 : 1.25);
    };
    view->hovered = [this](const QPointF &pos) { hover(pos); };

    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_chart->legend()->setAlignment(Qt::AlignTop);
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_timeAxis->setTitleText(tr("时间 (s)"));
    apply(m_timeAxis, PlotScale::within(-60, 0));
    m_chart->addAxis(m_timeAxis, Qt::AlignBottom);
    m_stepAxis->setVisible(false);
    // Room for a single lane until step series arrive; -0.2 leaves a margin below lane 0.
    m_stepAxis->setRange(-0.2, LaneStep);
    m_chart->addAxis(m_stepAxis, Qt::AlignRight);
    // A rubber band or a right click changes the time axis: the view is fixed there.
    connect(m_timeAxis, &QValueAxis::rangeChanged, this, [this](qreal min, qreal max) {
        // Ranges set by redraw itself (m_settingAxes) and those set before the model has data are
        // ignored. Otherwise seconds become µs from m_referenceUs: -5..-2 s with reference 100 000
        // 000 fixes 95 000 000..98 000 000.
        if (m_settingAxes || !m_model.originUs())
            return;
        fixView(m_referenceUs + qint64(std::llround(min * 1e6)),
                m_referenceUs + qint64(std::llround(max * 1e6)));
    });

    m_window = new QComboBox(this);
    m_window->setObjectName(QStringLiteral("PlotWindow"));
    for (const auto &[text, us] : Windows)
        m_window->addItem(tr(text), QVariant::fromValue(us));
    m_window->setCurrentIndex(DefaultWindow);
    connect(m_window, &QComboBox::activated, this, [this] { follow(); });

    m_pause = new QPushButton(this);
    CodeTexts::bind(m_pause, "PlotView", QT_TRANSLATE_NOOP("PlotView", "暂停"));
    m_pause->setObjectName(QStringLiteral("PlotPause"));
    m_pause->setCheckable(true);
    // Pausing freezes the span shown now; resuming goes back to following.
    connect(m_pause, &QPushButton::toggled, this, [this](bool paused) {
        CodeTexts::bind(m_pause, "PlotView",
                        paused ? QT_TRANSLATE_NOOP("PlotView", "继续")
                               : QT_TRANSLATE_NOOP("PlotView", "暂停"));
        if (paused)
            fixView(m_shownT0, m_shownT1);
        else
            follow();
    });
    auto *clear = new QPushButton(this);
    CodeTexts::bind(clear, "PlotView", QT_TRANSLATE_NOOP("PlotView", "清空"));
    clear->setObjectName(QStringLiteral("PlotClear"));
    connect(clear, &QPushButton::clicked, this, [this] {
        // Nothing is drawn again while the model has no origin, since tick and redraw both return
        // without one.
        m_model.clear();
        removeSeries();
        follow();
    });
    auto *csv = new QPushButton(this);
    CodeTexts::bind(csv, "PlotView", QT_TRANSLATE_NOOP("PlotView", "导出CSV..."));
    csv->setObjectName(QStringLiteral("PlotExportCsv"));
    connect(csv, &QPushButton::clicked, this, &PlotView::exportCsvAsked);
    auto *png = new QPushButton(this);
    CodeTexts::bind(png, "PlotView", QT_TRANSLATE_NOOP("PlotView", "导出PNG..."));
    png->setObjectName(QStringLiteral("PlotExportPng"));
    connect(png, &QPushButton::clicked, this, &PlotView::exportPngAsked);

    m_cursor = new QLabel(this);
    m_cursor->setObjectName(QStringLiteral("PlotCursor"));
    m_cursor->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_cursor->setMinimumWidth(100);
    m_cursor->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto *bar = new QHBoxLayout;
    auto *span = new QLabel(this);
    CodeTexts::bind(span, "PlotView", QT_TRANSLATE_NOOP("PlotView", "时间范围:"));
    bar->addWidget(span);
    bar->addWidget(m_window);
    bar->addWidget(m_pause);
    bar->addWidget(clear);
    bar->addStretch(1);
    bar->addWidget(csv);
    bar->addWidget(png);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_cursor);

    // Drawing is paced by the timer, not by take, so a burst of records costs one redraw per
    // interval.
    m_timer.setInterval(RedrawMs);
    connect(&m_timer, &QTimer::timeout, this, &PlotView::tick);
    m_timer.start();
}

PlotView::~PlotView() {
    // The chart goes first, while the members its signals reach still stand.
    m_timer.stop();
    delete m_view;
}

// Only stores the records; they show at the next tick that redraws.
void PlotView::take(const QList<Records::Record> &records) {
    for (const Records::Record &r : records)
        m_model.append(r);
}

qint64 PlotView::windowUs() const {
    // 0 is the last entry: the span starts at the model's origin.
    return m_window->currentData().toLongLong();
}

void PlotView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        m_timeAxis->setTitleText(tr("时间 (s)"));
        // Items are retranslated by index, matching the order they were added in from Windows.
        for (int i = 0; i < m_window->count() && i < int(Windows.size()); ++i)
            m_window->setItemText(i, tr(Windows[std::size_t(i)].first));
        rename();
    }
    QWidget::changeEvent(event);
}

int PlotView::columns() const {
    // At least 1, so reduce gets a positive column count even before the chart is laid out.
    return std::max(1, int(m_chart->plotArea().width()));
}

void PlotView::follow() {
    m_follow = true;
    if (m_pause->isChecked()) {
        // Blocked, so unticking does not run the toggled handler (which would call follow again);
        // the label is reset here instead.
        const QSignalBlocker block(m_pause);
        m_pause->setChecked(false);
        CodeTexts::bind(m_pause, "PlotView", QT_TRANSLATE_NOOP("PlotView", "暂停"));
    }
    m_viewDirty = true;
}

void PlotView::fixView(qint64 t0, qint64 t1) {
    // An empty or reversed span is ignored, and the current view is kept.
    if (t1 <= t0)
        return;
    m_follow = false;
    m_viewT0 = t0;
    m_viewT1 = t1;
    m_viewDirty = true;
}

void PlotView::zoomAround(double fraction, double factor) {
    if (!m_model.originUs())
        return;
    const double span = double(m_shownT1 - m_shownT0);
    const double centre = double(m_shownT0) + fraction * span;
    // A 60 s span zoomed in at fraction 0.25 becomes 48 s; its start moves by 3 s, so the time
    // under the cursor stays 0.25 across.
    const double next = std::max(1000.0, span * factor); // no closer than 1 ms across
    const qint64 t0 = qint64(centre - fraction * next);
    fixView(t0, t0 + qint64(next));
}

void PlotView::tick() {
    if (!isVisible() || !m_model.originUs())
        return;
    // Paused or zoomed: drawn again only when the view or, inside it, the data changed.
    const bool changed = m_model.revision() != m_drawnRevision;
    // Following, each tick redraws so the axis moves with the clock. Paused, only a view change
    // redraws. With a fixed view, new data or a view change redraws.
    if (m_viewDirty || (!m_pause->isChecked() && (m_follow || changed)))
        redraw();
}

void PlotView::redrawNow() {
    redraw();
}

QValueAxis *PlotView::axisOf(int value) {
    if (const auto it = m_axes.find(value); it != m_axes.end())
        return it->second;
    auto *axis = new QValueAxis(this);
    axis->setTitleText(SeriesModel::valueName(value));
    axis->setLabelFormat(QStringLiteral("%.0f"));
    // Axes alternate by creation order: the first is on the left, the second on the right, the
    // third on the left, and so on.
    m_chart->addAxis(axis, m_lineAxes++ % 2 == 0 ? Qt::AlignLeft : Qt::AlignRight);
    m_axes.emplace(value, axis);
    return axis;
}

PlotView::Drawn &PlotView::ensure(int series) {
    // The index equals the model's series number; series not yet drawn leave entries without a
    // line.
    if (m_drawn.size() <= std::size_t(series))
        m_drawn.resize(std::size_t(series) + 1);
    Drawn &d = m_drawn[std::size_t(series)];
    if (d.line)
        return d;
    d.line = new QLineSeries(this);
    d.line->setName(m_model.name(series));
    m_chart->addSeries(d.line);
    d.line->attachAxis(m_timeAxis);
    // A step series takes the next lane on the shared step axis, whose range grows to fit every
    // lane, e.g. three lanes give -0.2..3.6.
    if (m_model.shape(series) == SeriesModel::Shape::Step) {
        d.lane = m_lanes++;
        d.line->attachAxis(m_stepAxis);
        m_settingAxes = true;
        m_stepAxis->setRange(-0.2, m_lanes * LaneStep);
        m_settingAxes = false;
    } else {
        d.axis = axisOf(m_model.key(series).value);
        d.line->attachAxis(d.axis);
        // An axis of one series takes its colour; one shared by several
        // controllers' series stays neutral, the legend telling them apart.
        const bool shared = d.axis->property("lines").toInt() > 0;
        // The "lines" property counts the series on the axis: the first sets the axis colours from
        // its line, and a second switches them to the time axis's neutral colours.
        d.axis->setProperty("lines", d.axis->property("lines").toInt() + 1);
        const QColor colour = shared ? m_timeAxis->labelsColor() : d.line->pen().color();
        d.axis->setLinePenColor(shared ? m_timeAxis->linePenColor() : colour);
        d.axis->setLabelsColor(colour);
        d.axis->setTitleBrush(colour);
    }
    // A click on the legend hides or shows the series (and its axis once all
    // of its series are hidden).
    for (QLegendMarker *marker : m_chart->legend()->markers(d.line))
        connect(marker, &QLegendMarker::clicked, this, [this, line = d.line, axis = d.axis] {
            line->setVisible(!line->isVisible());
            if (axis) {
                bool any = false;
                // The axis stays visible while any visible line still uses it.
                for (const Drawn &other : m_drawn)
                    any = any || (other.axis == axis && other.line->isVisible());
                axis->setVisible(any);
            }
            for (QLegendMarker *m : m_chart->legend()->markers(line)) {
                // Markers stay visible so a hidden series can be clicked back; its name is struck
                // through instead.
                m->setVisible(true);
                QFont f = m->font();
                f.setStrikeOut(!line->isVisible());
                m->setFont(f);
            }
            m_viewDirty = true;
        });
    return d;
}

void PlotView::rename() {
    for (std::size_t i = 0; i < m_drawn.size(); ++i)
        if (m_drawn[i].line && m_drawn[i].line->name() != m_model.name(int(i)))
            m_drawn[i].line->setName(m_model.name(int(i)));
    for (const auto &[value, axis] : m_axes)
        axis->setTitleText(SeriesModel::valueName(value));
}

void PlotView::removeSeries() {
    // removeAllSeries also deletes the lines. The value axes are removed and deleted here; the
    // time and step axes stay, with the step axis reset to one lane.
    m_chart->removeAllSeries();
    for (const auto &[value, axis] : m_axes) {
        m_chart->removeAxis(axis);
        delete axis;
    }
    m_axes.clear();
    m_drawn.clear();
    m_lanes = 0;
    m_lineAxes = 0;
    m_settingAxes = true;
    m_stepAxis->setRange(-0.2, LaneStep);
    m_settingAxes = false;
}

void PlotView::redraw() {
    const auto origin = m_model.originUs();
    if (!origin)
        return;
    ++m_redraws;
    m_viewDirty = false;
    m_drawnRevision = m_model.revision();
    qint64 t0 = m_viewT0, t1 = m_viewT1;
    if (m_follow) {
        // Following, the span ends at the later of the newest sample and the clock, when one is
        // set. A 60 s window ending at 90 000 000 µs starts at 30 000 000. Window 0 starts at the
        // origin, and a span that comes out empty is widened to 1 s.
        const qint64 last = m_model.lastUs().value_or(*origin);
        t1 = std::max(last, m_clock ? m_clock() : last);
        const qint64 window = windowUs();
        t0 = window > 0 ? t1 - window : *origin;
        if (t1 <= t0)
            t1 = t0 + 1'000'000;
    }
    m_shownT0 = t0;
    m_shownT1 = t1;
    // Following, the axis counts back from now; a fixed view keeps the zero
    // it had, so a point keeps its time while the view is zoomed.
    if (m_follow)
        m_referenceUs = t1;
    // A series gets its line only once it has samples, so lanes and axes are handed out in order
    // of first data.
    const int before = int(m_drawn.size());
    for (int i = 0; i < m_model.seriesCount(); ++i)
        if (!m_model.samples(i).empty())
            ensure(i);
    if (int(m_drawn.size()) != before)
        rename(); // a second port puts the port in front of every name
    const int cols = columns();
    auto seconds = [o = m_referenceUs](qint64 t) { return double(t - o) / 1e6; };

    // Held set while the axes change, so the time axis's rangeChanged handler does not fix the
    // view.
    m_settingAxes = true;
    apply(m_timeAxis, PlotScale::within(seconds(t0), seconds(t1)));
    std::map<QValueAxis *, std::pair<double, double>> ranges; // of the data in view
    for (std::size_t i = 0; i < m_drawn.size(); ++i) {
        Drawn &d = m_drawn[i];
        if (!d.line)
            continue;
        // Points outside t0..t1 are still drawn, so lines run in from the edges; only the points
        // inside set the value range, unless there are none.
        const std::vector<SeriesModel::Sample> points = m_model.reduce(int(i), t0, t1, cols);
        QList<QPointF> xy;
        if (!d.axis) {
            const double base = d.lane * LaneStep;
            xy.reserve(qsizetype(points.size() * 2));
            // Each change is drawn as a vertical jump: the previous value repeated at the new
            // time, then the new value. For example, 0 then 1 on lane 0 gives (x0, 0), (x1, 0),
            // (x1, 0.8).
            for (std::size_t k = 0; k < points.size(); ++k) {
                const double x = seconds(points[k].timeUs);
                if (k > 0)
                    xy.append({x, base + points[k - 1].value * LaneHigh});
                xy.append({x, base + points[k].value * LaneHigh});
            }
        } else {
            xy.reserve(qsizetype(points.size()));
            std::vector<SeriesModel::Sample> inside;
            for (const SeriesModel::Sample &p : points) {
                xy.append({seconds(p.timeUs), p.value});
                if (p.timeUs >= t0 && p.timeUs <= t1)
                    inside.push_back(p);
            }
            // Hidden lines do not count toward their axis's range; series sharing an axis merge
            // their minimum and maximum.
            const auto r = SeriesModel::range(inside.empty() ? points : inside);
            if (r && d.line->isVisible()) {
                auto [it, fresh] = ranges.try_emplace(d.axis, *r);
                if (!fresh)
                    it->second = {std::min(it->second.first, r->first),
                                  std::max(it->second.second, r->second)};
            }
        }
        d.line->replace(xy);
    }
    for (const auto &[axis, r] : ranges) {
        // Kept while the data fits and fills more than half of it: a new
        // range re-lays out the whole chart. Values are whole numbers.
        const PlotScale::Scale scale = PlotScale::values(r.first, r.second, 5, 1);
        // An axis at 0..100 stays while the data is inside it and its rounded scale is at least 50
        // wide; a scale of 0..40 replaces it.
        const bool fits = axis->min() <= r.first && axis->max() >= r.second;
        if (!fits || axis->max() - axis->min() > 2 * (scale.max - scale.min))
            apply(axis, scale);
    }
    m_settingAxes = false;
}

int PlotView::drawnPoints(int series) const {
    if (series < 0 || std::size_t(series) >= m_drawn.size())
        return 0;
    const Drawn &d = m_drawn[std::size_t(series)];
    return d.line ? int(d.line->count()) : 0;
}

QString PlotView::cursorText(qint64 timeUs) const {
    if (!m_model.originUs())
        return {};
    // The time as the axis gives it, and the time of day.
    const QString wall = Records::isoTime(m_model.epochUs() + timeUs).mid(11, 12);
    QStringList parts{QStringLiteral("t = %1 s (%2)")
                          .arg(double(timeUs - m_referenceUs) / 1e6, 0, 'f', 3)
                          .arg(wall)};
    for (int i = 0; i < m_model.seriesCount(); ++i) {
        // Hidden series are left out, and so are series that give no value at this time.
        if (std::size_t(i) < m_drawn.size() && m_drawn[std::size_t(i)].line &&
            !m_drawn[std::size_t(i)].line->isVisible())
            continue;
        if (const auto s = m_model.at(i, timeUs))
            parts << m_model.name(i) + QStringLiteral(" = ") + SeriesModel::valueText(s->value);
    }
    return parts.join(QStringLiteral("   "));
}

void PlotView::hover(const QPointF &pos) {
    const QRectF area = m_chart->plotArea();
    // Outside the plot area, or before any span is shown, the last text stays.
    if (area.width() <= 0 || !area.contains(pos) || m_shownT1 <= m_shownT0)
        return;
    const double fraction = (pos.x() - area.left()) / area.width();
    // Pixel position maps linearly onto the shown span: halfway across it gives the span's middle.
    m_cursor->setText(cursorText(m_shownT0 + qint64(fraction * double(m_shownT1 - m_shownT0))));
}

bool PlotView::confirmOverwrite(const QString &path) const {
    // Asks only when the file exists and an ask handler is set; otherwise it writes without
    // asking.
    return !QFileInfo::exists(path) || !ask || ask(tr("是否覆盖文件？"), tr("文件保存"));
}

bool PlotView::exportCsv(const QString &path, QString *error) const {
    // QSaveFile writes to a temporary file and replaces the path only on commit, so a failed write
    // leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    // writeCsv fills error itself; cancelWriting makes the later commit discard the temporary
    // file.
    if (!m_model.writeCsv(file, error)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool PlotView::exportPng(const QString &path, QString *error) {
    // Redrawn first, so the image includes data that came since the last tick.
    redraw();
    const QPixmap image = m_view->grab();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

void PlotView::exportCsvAsked() {
    // Without a save-path handler the export buttons do nothing; without message, failures go
    // unreported.
    if (!chooseSavePath)
        return;
    const QString path = chooseSavePath(tr("导出CSV"), tr("CSV文件(*.csv)"));
    if (path.isEmpty() || !confirmOverwrite(path))
        return;
    QString error;
    if (!exportCsv(path, &error) && message)
        message(tr("文件保存失败:") + error);
}

void PlotView::exportPngAsked() {
    if (!chooseSavePath)
        return;
    const QString path = chooseSavePath(tr("导出PNG"), tr("PNG图片(*.png)"));
    if (path.isEmpty() || !confirmOverwrite(path))
        return;
    QString error;
    if (!exportPng(path, &error) && message)
        message(tr("文件保存失败:") + error);
}
