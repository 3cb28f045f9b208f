#pragma once
// A field that changes many times a second (a value streamed from the
// controller) is repainted on every change. A line edit does not fill its
// corners, so each repaint of it first repaints every panel behind it: the
// window, the tab pane, the group box with its title. OpaqueField gives the
// field a background of its own: the pixels its ancestors paint beneath it,
// rendered once into a pixmap and filled in before the field paints. The
// field then looks exactly as before, and a change repaints the field alone.
//
// The pixmap is rendered again after the field or one of its ancestors is
// moved, resized, restyled or given a new palette.
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QTimer>

class QWidget;

class OpaqueField : public QObject {
    Q_OBJECT

public:
    // Keeps `field` opaque for as long as it lives; the object is owned by
    // the field.
    static OpaqueField *keep(QWidget *field);

    // Renders the background now; for tests.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static constexpr QPalette::ColorRole BackgroundRole = QPalette::AlternateBase;

    explicit OpaqueField(QWidget *field);
    void watchAncestors();

    QWidget *m_field;
    QList<QPointer<QWidget>> m_watched;
    QTimer m_refresh;
    bool m_setting = false;
};
