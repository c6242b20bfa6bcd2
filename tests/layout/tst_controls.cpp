#include "layout/Controls.h"
#include "layout/Designs.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

using namespace zentora::layout;
using design::ControlDesign;
using design::Kind;

class TestControls : public QObject {
    Q_OBJECT
private slots:
    void plainCaptions_data();
    void plainCaptions();
    void designOrderSkipsRowsWithoutObjects();
    void tabOrderFollowsTabIndexNotTableOrder();
};

void TestControls::plainCaptions_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("plain");
    QTest::newRow("access key in brackets and colon") << "ﾀｲﾄﾙ(&T):"
                                                      << "ﾀｲﾄﾙ";
    QTest::newRow("access key in brackets") << "中央に表示(&C)"
                                            << "中央に表示";
    QTest::newRow("ellipsis kept") << "フォントの設定(&F)..."
                                   << "フォントの設定...";
    QTest::newRow("bare access key") << "&About..."
                                     << "About...";
    QTest::newRow("doubled ampersand is text") << "A&&B"
                                               << "A&B";
    QTest::newRow("no access key") << "ｷｬﾝｾﾙ"
                                   << "ｷｬﾝｾﾙ";
    QTest::newRow("colon only") << "ﾌｧｲﾙ名:"
                                << "ﾌｧｲﾙ名";
}

void TestControls::plainCaptions()
{
    QFETCH(QString, caption);
    QTEST(plainCaption(caption), "plain");
}

void TestControls::designOrderSkipsRowsWithoutObjects()
{
    QWidget window;
    auto *list = new QWidget(&window);
    list->setObjectName(QStringLiteral("lstBmpDB"));
    auto *probe = new QLabel(&window);
    probe->setObjectName(QStringLiteral("lblDummy"));
    auto *other = new QObject(&window);
    other->setObjectName(QStringLiteral("notInTheDesign"));

    // popUpPic has no object here; objects the design does not name are left out.
    const QList<QObject *> found = controlsInDesignOrder(&window, design::main::kControls);
    QCOMPARE(found, (QList<QObject *>{list, probe}));
}

void TestControls::tabOrderFollowsTabIndexNotTableOrder()
{
    static constexpr std::array rows{
        ControlDesign{
            .name = "third", .kind = Kind::Button, .caption = "", .rect = {}, .tabIndex = 3},
        ControlDesign{
            .name = "label", .kind = Kind::Label, .caption = "", .rect = {}, .tabIndex = 0},
        ControlDesign{
            .name = "first", .kind = Kind::TextBox, .caption = "", .rect = {}, .tabIndex = 1},
        ControlDesign{.name = "none", .kind = Kind::Button, .caption = "", .rect = {}},
        ControlDesign{
            .name = "second", .kind = Kind::TextBox, .caption = "", .rect = {}, .tabIndex = 2},
    };
    QWidget window;
    for (const char *name : {"third", "none"}) {
        auto *b = new QPushButton(&window);
        b->setObjectName(QLatin1String(name));
    }
    (new QLabel(&window))->setObjectName(QStringLiteral("label"));
    for (const char *name : {"second", "first"}) { // created out of order on purpose
        auto *e = new QLineEdit(&window);
        e->setObjectName(QLatin1String(name));
    }

    applyTabOrder(&window, rows);

    // The order Tab visits them in, going round from "first".
    QWidget *first = window.findChild<QWidget *>(QStringLiteral("first"));
    QStringList visited;
    QWidget *w = first;
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            visited << w->objectName();
        w = w->nextInFocusChain();
    } while (w != first);
    QCOMPARE(visited.mid(0, 3), (QStringList{"first", "second", "third"}));
}

QTEST_MAIN(TestControls)
#include "tst_controls.moc"
