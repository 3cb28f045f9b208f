#include "ui/opaquefield.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

OpaqueField *OpaqueField::keep(QWidget *field) {
    if (!field)
        return nullptr;
    if (auto *kept = field->findChild<OpaqueField *>(QString(), Qt::FindDirectChildrenOnly))
        return kept;
    return new OpaqueField(field);
}

OpaqueField::OpaqueField(QWidget *field) : QObject(field), m_field(field) {
    m_refresh.setSingleShot(true);
    connect(&m_refresh, &QTimer::timeout, this, &OpaqueField::refresh);
    watchAncestors();
    m_refresh.start(0);
}

void OpaqueField::watchAncestors() {
    for (const QPointer<QWidget> &w : std::as_const(m_watched))
        if (w)
            w->removeEventFilter(this);
    m_watched.clear();
    for (QWidget *w = m_field; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        w->installEventFilter(this);
        m_watched.append(w);
    }
}

bool OpaqueField::eventFilter(QObject *watched, QEvent *event) {
    bool stale = false;
    switch (event->type()) {
    case QEvent::ParentChange:
        watchAncestors();
        stale = true;
        break;
    case QEvent::Move:
        // A window moved on the screen draws the same behind the field.
        stale = !(watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow());
        break;
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::ScreenChangeInternal:
        // The field's own palette is set here; that change needs nothing.
        stale = !(m_setting && watched == m_field);
        break;
    default:
        break;
    }
    if (stale)
        m_refresh.start(0);
    return false;
}

void OpaqueField::refresh() {
    m_refresh.stop();
    const QSize size = m_field->size();
    if (size.isEmpty() || !m_field->isVisible())
        return;
    // Each ancestor draws only itself (no children), outermost first, into
    // the field's rectangle: what the screen shows behind the field.
    QList<QWidget *> chain;
    for (QWidget *w = m_field->parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
        chain.prepend(w);
    if (chain.isEmpty())
        return;
    // No alpha channel: only an opaque brush makes the field opaque.
    const qreal dpr = m_field->devicePixelRatioF();
    QImage back(size * dpr, QImage::Format_RGB32);
    back.setDevicePixelRatio(dpr);
    back.fill(chain.first()->palette().color(chain.first()->backgroundRole()));
    for (QWidget *w : std::as_const(chain)) {
        // A background is drawn where the screen draws one: the window's, and
        // an ancestor's that fills its own.
        const QWidget::RenderFlags flags = w->isWindow() || w->autoFillBackground()
                                               ? QWidget::DrawWindowBackground
                                               : QWidget::RenderFlags();
        const QPoint at = m_field->mapTo(w, QPoint(0, 0));
        w->render(&back, QPoint(), QRegion(QRect(at, size)), flags);
    }
    m_setting = true;
    // The pixmap is filled in through a role a line edit or a label never
    // paints with: styles derive frame colours from the window role (a
    // textured window brush even darkens them). The brush keeps the role's
    // inherited colour for anything that reads it.
    const QColor inherited = chain.last()->palette().color(BackgroundRole);
    QPalette pal = m_field->palette();
    pal.setBrush(BackgroundRole, QBrush(inherited, QPixmap::fromImage(back)));
    m_field->setPalette(pal);
    m_field->setBackgroundRole(BackgroundRole);
    m_field->setAutoFillBackground(true);
    m_setting = false;
    m_field->update();
}
