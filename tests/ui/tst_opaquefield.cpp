// A field kept opaque looks exactly as before and repaints alone: a change of
// its text sends no paint to the panels behind it. Checked on small windows in
// the styles and nestings a field meets (a tab pane, a group box, a panel
// filling its own colour), after a change of palette and size, and on the
// main window's value fields under a stream of values.
#include "ui/opaquefield.h"
#include "ui/replyview.h"
#include "windowfixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QStyleFactory>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Counts the paint events of the widgets it watches.
class PaintCount : public QObject {
public:
    explicit PaintCount(const QList<QWidget *> &widgets) {
        for (QWidget *w : widgets)
            w->installEventFilter(this);
    }
    int paints = 0;
    QStringList painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            painted << watched->objectName();
        }
        return false;
    }
};

QList<QWidget *> ancestorsOf(QWidget *w) {
    QList<QWidget *> chain;
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        chain << p;
    return chain;
}

// Lets every queued refresh and repaint happen.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QTest::qWait(5);
    }
}

enum class Nesting { TabAndGroup, GroupOnly, FilledPanel };

// A window holding one field (a line edit or a label) and a twin built the
// same way, left as it is, to compare with.
struct Twin {
    std::unique_ptr<QWidget> window;
    QWidget *field = nullptr;

    Twin(Nesting nesting, bool label, QStyle *style) : window(std::make_unique<QWidget>()) {
        window->setStyle(style);
        window->setObjectName(QStringLiteral("window"));
        auto *outer = new QVBoxLayout(window.get());
        QWidget *holder = window.get();
        if (nesting == Nesting::TabAndGroup) {
            auto *tabs = new QTabWidget;
            tabs->setObjectName(QStringLiteral("tabs"));
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("page"));
            tabs->addTab(page, QStringLiteral("页"));
            outer->addWidget(tabs);
            holder = page;
            outer = new QVBoxLayout(page);
        } else if (nesting == Nesting::FilledPanel) {
            auto *panel = new QWidget;
            panel->setObjectName(QStringLiteral("panel"));
            QPalette pal = panel->palette();
            pal.setColor(QPalette::Window, QColor(0x20, 0x60, 0xa0));
            panel->setPalette(pal);
            panel->setAutoFillBackground(true);
            outer->addWidget(panel);
            holder = panel;
            outer = new QVBoxLayout(panel);
        }
        Q_UNUSED(holder);
        auto *group = new QGroupBox(QStringLiteral("参数设置与查询"));
        group->setObjectName(QStringLiteral("group"));
        outer->addWidget(group);
        auto *inner = new QVBoxLayout(group);
        if (label) {
            // Of a fixed size, as the window's byte counters.
            field = new QLabel(QStringLiteral("12345"));
            field->setFixedSize(80, 16);
        } else
            field = new QLineEdit(QStringLiteral("12345"));
        field->setObjectName(QStringLiteral("field"));
        // The twins are compared unfocused: only one window can be active.
        field->setFocusPolicy(Qt::NoFocus);
        inner->addWidget(field);
        window->resize(240, 160);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void setText(const QString &text) {
        if (auto *edit = qobject_cast<QLineEdit *>(field))
            edit->setText(text);
        else
            static_cast<QLabel *>(field)->setText(text);
    }
};

} // namespace

class TstOpaqueField : public QObject {
    Q_OBJECT

private slots:
    void looksAsBeforeAndRepaintsAlone_data() {
        QTest::addColumn<QString>("style");
        QTest::addColumn<Nesting>("nesting");
        QTest::addColumn<bool>("label");
        for (const QString &style : {QStringLiteral("Fusion"), QStringLiteral("Windows")}) {
            const QByteArray s = style.toLatin1();
            QTest::newRow(s + " edit in a group box on a tab page")
                << style << Nesting::TabAndGroup << false;
            QTest::newRow(s + " edit in a group box") << style << Nesting::GroupOnly << false;
            QTest::newRow(s + " edit on a panel filling its own colour")
                << style << Nesting::FilledPanel << false;
            QTest::newRow(s + " label in a group box on a tab page")
                << style << Nesting::TabAndGroup << true;
        }
    }

    void looksAsBeforeAndRepaintsAlone() {
        QFETCH(QString, style);
        QFETCH(Nesting, nesting);
        QFETCH(bool, label);
        std::unique_ptr<QStyle> theStyle(QStyleFactory::create(style));
        QVERIFY(theStyle);
        Twin kept(nesting, label, theStyle.get());
        Twin plain(nesting, label, theStyle.get());
        OpaqueField::keep(kept.field);
        settle();
        QVERIFY(kept.field->autoFillBackground());
        QCOMPARE(kept.window->grab().toImage(), plain.window->grab().toImage());

        // A new text repaints the field and nothing behind it.
        PaintCount behind(ancestorsOf(kept.field));
        PaintCount self({kept.field});
        kept.setText(QStringLiteral("-2147483648"));
        plain.setText(QStringLiteral("-2147483648"));
        settle();
        QCOMPARE(behind.painted, QStringList());
        QVERIFY(self.paints > 0);
        QCOMPARE(kept.window->grab().toImage(), plain.window->grab().toImage());

        // A new palette and a new size are followed.
        for (Twin *t : {&kept, &plain}) {
            QPalette pal = t->window->palette();
            pal.setColor(QPalette::Window, QColor(0xd0, 0xe8, 0xc0));
            pal.setColor(QPalette::Button, QColor(0xc8, 0xd0, 0xf0));
            t->window->setPalette(pal);
            t->window->resize(300, 200);
        }
        settle();
        QCOMPARE(kept.window->grab().toImage(), plain.window->grab().toImage());
    }

    // The main window's value fields and byte counters under a stream: each
    // new value repaints its control alone.
    void valueFieldsRepaintAlone() {
        auto w = std::make_unique<FrmMain>(Fixture::com1(QStringLiteral("/dev/null")));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QStringList names{"Text27", "Text26", "Text25", "Text24",  "Text6",  "Text28",
                                "Text17", "Text18", "Text19", "Label44", "Label45"};
        QStringList missed;
        for (const QString &name : names) {
            auto *control = Fixture::child<QWidget>(*w, name);
            // Shown on its page, as the user sees it when watching the value.
            for (QWidget *page = control; page; page = page->parentWidget())
                if (auto *tabs = page->parentWidget() ? qobject_cast<QTabWidget *>(
                                                            page->parentWidget()->parentWidget())
                                                      : nullptr)
                    tabs->setCurrentWidget(page);
            settle();
            PaintCount behind(ancestorsOf(control));
            for (int i = 0; i < 5; ++i) {
                const QString text = QString::number(1000 + i);
                if (auto *edit = qobject_cast<QLineEdit *>(control))
                    edit->setText(text);
                else
                    qobject_cast<QLabel *>(control)->setText(text);
                settle();
            }
            if (behind.paints)
                missed << name + u':' + behind.painted.join(u',');
        }
        QCOMPARE(missed, QStringList());
    }
};

QTEST_MAIN(TstOpaqueField)
#include "tst_opaquefield.moc"
