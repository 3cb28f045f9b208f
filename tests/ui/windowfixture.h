#pragma once
// Helpers for driving the window in tests: COM1 mapped to a given device and
// nothing else, controls found by objectName, clicks.
#include "transport/portmap.h"
#include "ui/frmmain.h"

#include "support/pty.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace Fixture {

inline PortMap com1(const QString &path) {
    return PortMap(
        {QStringLiteral("COM1=") + path}, [](const QString &) { return QString(); },
        [] { return QList<ListedPort>(); });
}

template <typename T> T *child(QWidget &w, const QString &name) {
    auto *c = w.findChild<T *>(name);
    if (!c)
        qFatal("no control %s", qPrintable(name));
    return c;
}

// Clicks a button; on the main window, waits until the session has handled
// what the click asked of it and the window shows the outcome.
inline void click(QWidget &w, const QString &button) {
    QTest::mouseClick(child<QAbstractButton>(w, button), Qt::LeftButton);
    if (auto *window = qobject_cast<FrmMain *>(&w))
        window->settle();
}

// Field texts to type: objectName, text (a line edit or an editable drop-down).
using Texts = QList<QPair<QString, QString>>;

inline void setTexts(QWidget &w, const Texts &texts) {
    for (const auto &[name, text] : texts) {
        if (auto *edit = w.findChild<QLineEdit *>(name))
            edit->setText(text);
        else
            child<QComboBox>(w, name)->setCurrentText(text);
    }
}

// A window with COM1 open on the pseudo-terminal.
inline std::unique_ptr<FrmMain> openWindow(PtyPair &pty) {
    auto w = std::make_unique<FrmMain>(com1(pty.slavePath()));
    click(*w, QStringLiteral("Command32"));
    if (!child<QAbstractButton>(*w, QStringLiteral("Command33"))->isEnabled())
        qFatal("port did not open");
    return w;
}

inline void closeMessageBoxes() {
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(top))
            box->close();
}

// The captions of buttons, check boxes, labels, frames and tabs that have
// less room than their text needs.
inline QStringList cutCaptions(FrmMain &w) {
    QStringList cut;
    for (QWidget *c : w.findChildren<QWidget *>()) {
        if (!c->isVisible())
            continue;
        const QFontMetrics fm = c->fontMetrics();
        int need = 0, room = 0;
        QString text;
        if (auto *b = qobject_cast<QPushButton *>(c)) {
            text = b->text();
            need = fm.horizontalAdvance(text) + 6; // the bevel and its margin
            room = b->width();
        } else if (auto *b = qobject_cast<QAbstractButton *>(c);
                   b && (qobject_cast<QCheckBox *>(c) || qobject_cast<QRadioButton *>(c))) {
            text = b->text();
            need = b->sizeHint().width();
            room = b->width();
        } else if (auto *l = qobject_cast<QLabel *>(c); l && !l->wordWrap()) {
            text = l->text();
            need = fm.horizontalAdvance(text);
            room = l->contentsRect().width();
        } else if (auto *g = qobject_cast<QGroupBox *>(c)) {
            text = g->title();
            need = fm.horizontalAdvance(text);
            room = g->width();
        }
        if (!text.isEmpty() && (room < need || c->height() < fm.height()))
            cut << QStringLiteral("%1 \"%2\": %3x%4 px for %5x%6 px")
                       .arg(c->objectName(), text)
                       .arg(room)
                       .arg(c->height())
                       .arg(need)
                       .arg(fm.height());
    }
    auto *tabs = child<QTabWidget>(w, QStringLiteral("SSTab1"))->tabBar();
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabRect(i).width() < tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)))
            cut << QStringLiteral("tab ") + tabs->tabText(i);
    return cut;
}

} // namespace Fixture
