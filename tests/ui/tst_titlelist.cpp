// The title list's model, checked by Qt's own model tester while it changes,
// the whole-line rule of the list's height, titles found as they are typed,
// and the marks of missing files and of the wallpaper set last as the list
// draws them.

#include "Require.h"
#include "store/Catalogue.h"
#include "store/MissingPaths.h"
#include "ui/TitleList.h"

#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QTemporaryDir>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace zentora;
using ui::TitleListModel;

class TestTitleList : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void modelFollowsTheCatalogue();
    void wholeLines_data();
    void wholeLines();
    void typedTextFindsTitle_data();
    void typedTextFindsTitle();
    void inputMethodReachesTheList();
    void findingFollowsChanges();
    void titlesFoldedAside();
    void marksInTheModel();
    void marksAsDrawn();
    void marksRepaintTheRowsShown();
    void keysWhileALargeListFills_data();
    void keysWhileALargeListFills();
};

namespace {

QStringList Rows(const QAbstractItemModel &model)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.index(r, 0).data().toString();
    return out;
}

// A catalogue of these titles in a file of the test's folder.
struct Titles {
    QTemporaryDir dir;
    std::optional<store::Catalogue> catalogue;
    explicit Titles(const QStringList &titles)
    {
        QByteArray ini = "[BitMapDB]\n";
        for (qsizetype i = 0; i < titles.size(); ++i)
            ini += dir.filePath(QStringLiteral("p/%1.bmp").arg(i)).toUtf8() + '='
                + titles[i].toUtf8() + ",,1\n";
        QFile f(dir.filePath(QStringLiteral("ZENTORA.INI")));
        if (f.open(QIODevice::WriteOnly))
            f.write(ini);
        f.close();
        catalogue = store::Catalogue::open(f.fileName()).catalogue;
    }
    QString pathOf(int i) const { return dir.filePath(QStringLiteral("p/%1.bmp").arg(i)); }
};

// The list as the main window sets it up, over a model of `titles`.
struct ShownList {
    Titles titles;
    TitleListModel model;
    ui::TitleListView view;
    explicit ShownList(const QStringList &t)
        : titles(t)
        , model(*titles.catalogue)
    {
        view.setModel(&model);
        view.resize(300, 300);
        view.show();
        view.setFocus();
    }
    QString current() const { return view.currentIndex().data().toString(); }
    int rowOf(const QString &title) const { return Rows(model).indexOf(title); }
};

} // namespace

void TestTitleList::initTestCase()
{
    // Keys of one row of the table always add up, however slow the machine.
    QApplication::setKeyboardInputInterval(60 * 1000);
}

void TestTitleList::modelFollowsTheCatalogue()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ZENTORA.INI"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // " blank" sorts before "(壁紙なし)", the others after it.
        f.write("[BitMapDB]\n/p/b.bmp=Beta,b,1\n/p/a.bmp=Alpha,a,2\n/p/s.bmp= blank,s,1\n");
    }
    store::Catalogue catalogue = store::Catalogue::open(file).catalogue;
    TitleListModel model(catalogue);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    QCOMPARE(Rows(model), (QStringList{" blank", "(壁紙なし)", "Alpha", "Beta"}));
    QVERIFY(model.isNoWallpaper(1));
    QCOMPARE(model.entryAt(1), std::nullopt);
    QCOMPARE(catalogue.entry(*model.entryAt(3)).comment, QStringLiteral("b"));
    QCOMPARE(model.index(2).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Alpha"));

    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QVERIFY(catalogue.add(QStringLiteral("/p/g.bmp"),
                          {QStringLiteral("Gamma"), {}, store::Placement::Tiled}));
    QVERIFY(catalogue.add(QStringLiteral("/p/e.bmp"),
                          {QStringLiteral("!first"), {}, store::Placement::Tiled}));
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(inserted.at(0).at(1).toInt(), 4);
    QCOMPARE(inserted.at(1).at(1).toInt(), 1);
    QCOMPARE(Rows(model),
             (QStringList{" blank", "!first", "(壁紙なし)", "Alpha", "Beta", "Gamma"}));
    QVERIFY(model.isNoWallpaper(2));

    // An edit that moves the title, one that keeps its place, a removal.
    QVERIFY(catalogue.replace(*model.entryAt(1),
                              {QStringLiteral("Zeta"), {}, store::Placement::Centred}));
    QCOMPARE(Rows(model), (QStringList{" blank", "(壁紙なし)", "Alpha", "Beta", "Gamma", "Zeta"}));
    QVERIFY(catalogue.replace(
        *model.entryAt(2),
        {QStringLiteral("Alpha"), QStringLiteral("new"), store::Placement::Centred}));
    QVERIFY(catalogue.remove(*model.entryAt(0)));
    QCOMPARE(Rows(model), (QStringList{"(壁紙なし)", "Alpha", "Beta", "Gamma", "Zeta"}));
    QVERIFY(model.isNoWallpaper(0));

    // Another program's change is taken in whole.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::Append));
        f.write("/p/x.bmp= x,x,1\n");
    }
    QVERIFY(catalogue.add(QStringLiteral("/p/y.bmp"),
                          {QStringLiteral("Y"), {}, store::Placement::Tiled}));
    QCOMPARE(reset.size(), 1);
    QCOMPARE(Rows(model), (QStringList{" x", "(壁紙なし)", "Alpha", "Beta", "Gamma", "Y", "Zeta"}));
}

void TestTitleList::wholeLines_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("height");
    QTest::newRow("exact lines") << 4 + 3 * 18 << 18 << 4 << 4 + 3 * 18;
    QTest::newRow("part of a line dropped") << 4 + 3 * 18 + 10 << 18 << 4 << 4 + 3 * 18;
    QTest::newRow("less than a line") << 10 << 18 << 4 << 4;
    QTest::newRow("below the frame") << 2 << 18 << 4 << 4;
    QTest::newRow("no row height yet") << 50 << 0 << 4 << 50;
}

void TestTitleList::wholeLines()
{
    QFETCH(int, requested);
    QFETCH(int, row);
    QFETCH(int, frame);
    QTEST(ui::fitToWholeLines(requested, row, frame), "height");
}

void TestTitleList::typedTextFindsTitle_data()
{
    QTest::addColumn<QString>("start"); // the current title before typing; "" none
    QTest::addColumn<QStringList>("typed"); // "key:" keys typed one by one, "ime:" a commit
    QTest::addColumn<QString>("found"); // the current title after; "" none

    QTest::newRow("half-width katakana keys") << "" << QStringList{"key:ｶﾜ"} << "カワセミ";
    QTest::newRow("hiragana committed") << "" << QStringList{"ime:かわ"} << "カワセミ";
    QTest::newRow("katakana committed") << "" << QStringList{"ime:カワ"} << "カワセミ";
    QTest::newRow("commits add up") << "" << QStringList{"ime:か", "ime:わ"} << "カワセミ";
    QTest::newRow("voiced kana, half-width title") << "" << QStringList{"ime:が"} << "ｶﾞﾗｽ";
    QTest::newRow("letter case") << "" << QStringList{"key:SEAS"} << "Seaside";
    QTest::newRow("full-width letters") << "" << QStringList{"ime:ｓｅａ "} << "sea gull";
    QTest::newRow("full-width digits") << "" << QStringList{"ime:２０"} << "2024 夏";
    QTest::newRow("the pseudo-entry too") << "Alpha" << QStringList{"key:("} << "(壁紙なし)";
    QTest::newRow("a new text looks after the current title")
        << "Alpha" << QStringList{"key:a"} << "Apple";
    QTest::newRow("a longer text may stay on it") << "" << QStringList{"key:ap"} << "Apple";
    QTest::newRow("the same key steps on") << "" << QStringList{"key:aa"} << "Apple";
    QTest::newRow("and goes round") << "" << QStringList{"key:aaa"} << "Alpha";
    QTest::newRow("nothing found moves nothing") << "Beta" << QStringList{"key:xyz"} << "Beta";
    QTest::newRow("not in the middle of a title") << "" << QStringList{"ime:セミ"} << "";
}

void TestTitleList::typedTextFindsTitle()
{
    QFETCH(QString, start);
    QFETCH(QStringList, typed);
    QFETCH(QString, found);
    ShownList list(
        {"カワセミ", "かもめ", "ｶﾞﾗｽ", "Seaside", "sea gull", "2024 夏", "Alpha", "Apple", "Beta"});
    QVERIFY(QTest::qWaitForWindowExposed(&list.view));
    if (!start.isEmpty())
        list.view.setCurrentIndex(list.model.index(list.rowOf(start)));
    else
        list.view.selectionModel()->clear();
    for (const QString &t : typed) {
        if (t.startsWith(QLatin1String("key:"))) {
            // One key per character, with the text the keyboard gives it.
            for (const QChar c : t.mid(4)) {
                const Qt::Key key = c.unicode() < 0x80 && c.isLetterOrNumber()
                    ? Qt::Key(c.toUpper().unicode())
                    : Qt::Key_unknown;
                QTest::sendKeyEvent(QTest::Click, &list.view, key, QString(c), Qt::NoModifier);
            }
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(t.mid(4));
            QApplication::sendEvent(&list.view, &commit);
        }
    }
    QCOMPARE(list.current(), found);
    // Found is selected too: the commands act on it.
    QCOMPARE(list.view.selectedTitle(), found.isEmpty() ? QString() : found);
}

void TestTitleList::inputMethodReachesTheList()
{
    // An input method sends its text only to a widget that says it takes
    // it, whichever title is current (a view switches it off for titles it
    // cannot edit).
    ShownList list({"カワセミ", "Alpha"});
    QVERIFY(QTest::qWaitForWindowExposed(&list.view));
    for (const int row : {-1, 1, 2}) {
        list.view.setCurrentIndex(list.model.index(row));
        QVERIFY(list.view.testAttribute(Qt::WA_InputMethodEnabled));
        QInputMethodQueryEvent query(Qt::ImEnabled);
        QApplication::sendEvent(&list.view, &query);
        QVERIFY2(query.value(Qt::ImEnabled).toBool(), qPrintable(QString::number(row)));
    }
}

void TestTitleList::findingFollowsChanges()
{
    // What typing compares is kept between searches: it must follow every
    // change of the entries, or typing finds titles that are gone.
    Titles titles({"Alpha", "Beta", "かもめ"});
    TitleListModel model(*titles.catalogue);
    const auto found = [&](const QString &typed) {
        const std::optional<int> row = model.findTitle(0, typed);
        return row ? model.index(*row).data().toString() : QString();
    };
    QCOMPARE(found(QStringLiteral("ｶﾓ")), QStringLiteral("かもめ"));
    QVERIFY(found(QStringLiteral("g")).isEmpty());
    QVERIFY(titles.catalogue->add(QStringLiteral("/p/g.bmp"),
                                  {QStringLiteral("Gamma"), {}, store::Placement::Tiled}));
    QVERIFY(titles.catalogue->add(QStringLiteral("/p/0.bmp"),
                                  {QStringLiteral("!zero"), {}, store::Placement::Tiled}));
    QCOMPARE(found(QStringLiteral("g")), QStringLiteral("Gamma"));
    QCOMPARE(found(QStringLiteral("!")), QStringLiteral("!zero"));
    QCOMPARE(found(QStringLiteral("(")), QStringLiteral("(壁紙なし)"));
    QVERIFY(
        titles.catalogue->replace(*model.entryAt(model.findTitle(0, QStringLiteral("b")).value()),
                                  {QStringLiteral("Delta"), {}, store::Placement::Tiled}));
    QVERIFY(found(QStringLiteral("b")).isEmpty());
    QCOMPARE(found(QStringLiteral("d")), QStringLiteral("Delta"));
    QVERIFY(titles.catalogue->replace(
        *model.entryAt(model.findTitle(0, QStringLiteral("g")).value()),
        {QStringLiteral("Gamma"), QStringLiteral("same place"), store::Placement::Tiled}));
    QCOMPARE(found(QStringLiteral("ga")), QStringLiteral("Gamma"));
    QVERIFY(
        titles.catalogue->remove(*model.entryAt(model.findTitle(0, QStringLiteral("a")).value())));
    QVERIFY(found(QStringLiteral("al")).isEmpty());
    QCOMPARE(found(QStringLiteral("ｶ")), QStringLiteral("かもめ"));
    // Every row still found by its own title.
    for (int row = 0; row < model.rowCount(); ++row)
        QCOMPARE(model.findTitle(row, model.index(row).data().toString()), std::optional<int>(row));
}

void TestTitleList::titlesFoldedAside()
{
    // folded between events once the list has been painted; a change
    // made while the fold may still run is in the starts either way.
    ShownList list({"Alpha", "Beta", "かもめ"});
    QVERIFY(QTest::qWaitForWindowExposed(&list.view));
    QVERIFY(list.titles.catalogue->add(QStringLiteral("/p/g.bmp"),
                                       {QStringLiteral("Gamma"), {}, store::Placement::Tiled}));
    QTRY_VERIFY(list.model.isSearchPrepared());
    QVERIFY(
        list.titles.catalogue->remove(*list.model.entryAt(list.model.findTitle(0, "b").value())));
    list.model.prepareSearch(); // kept already: nothing to do
    QVERIFY(list.titles.catalogue->add(QStringLiteral("/p/d.bmp"),
                                       {QStringLiteral("Delta"), {}, store::Placement::Tiled}));
    const auto found = [&](const QString &typed) {
        const std::optional<int> row = list.model.findTitle(0, typed);
        return row ? list.model.index(*row).data().toString() : QString();
    };
    QCOMPARE(found(QStringLiteral("ｶﾓ")), QStringLiteral("かもめ"));
    QCOMPARE(found(QStringLiteral("g")), QStringLiteral("Gamma"));
    QCOMPARE(found(QStringLiteral("d")), QStringLiteral("Delta"));
    QVERIFY(found(QStringLiteral("b")).isEmpty());
    for (int row = 0; row < list.model.rowCount(); ++row)
        QCOMPARE(list.model.findTitle(row, list.model.index(row).data().toString()),
                 std::optional<int>(row));

    // A fold dropped by a change and started again, with the first key
    // waiting for it.
    Titles titles({"Alpha", "Beta"});
    TitleListModel model(*titles.catalogue);
    model.prepareSearch();
    QVERIFY(
        titles.catalogue->replace(titles.catalogue->indexOfTitle(QStringLiteral("Alpha")).value(),
                                  {QStringLiteral("Epsilon"), {}, store::Placement::Tiled}));
    QCOMPARE(model.index(model.findTitle(0, QStringLiteral("e")).value()).data().toString(),
             QStringLiteral("Epsilon"));
    QVERIFY(!model.findTitle(0, QStringLiteral("al")));
}

void TestTitleList::marksInTheModel()
{
    Titles titles({"Alpha", "Beta", "Gamma"});
    TitleListModel model(*titles.catalogue);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const auto description
        = [&](int row) { return model.index(row).data(Qt::AccessibleDescriptionRole).toString(); };
    // Rows: (壁紙なし), Alpha, Beta, Gamma. Nothing is known at first.
    QCOMPARE(model.index(2).data(TitleListModel::MissingFileRole).toBool(), false);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const store::MissingPaths missing
        = store::MissingPaths::of({titles.pathOf(1), QStringLiteral("/elsewhere.bmp")});
    model.setMissingFiles(missing);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(model.index(2).data(TitleListModel::MissingFileRole).toBool(), true);
    QCOMPARE(model.index(1).data(TitleListModel::MissingFileRole).toBool(), false);
    QCOMPARE(description(2), QStringLiteral("ファイルが見つかりません"));
    QCOMPARE(model.index(2).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Beta"));
    QVERIFY(description(1).isEmpty());
    // The same result again, as every new check brings it, repaints nothing.
    model.setMissingFiles(missing);
    QCOMPARE(changed.size(), 1);

    model.setCurrentWallpaper(titles.pathOf(1));
    QCOMPARE(model.index(2).data(TitleListModel::CurrentWallpaperRole).toBool(), true);
    QCOMPARE(description(2), QStringLiteral("現在の壁紙、ファイルが見つかりません"));
    QCOMPARE(model.index(0).data(TitleListModel::CurrentWallpaperRole).toBool(), false);
    model.setCurrentWallpaper(QString());
    QCOMPARE(model.index(0).data(TitleListModel::CurrentWallpaperRole).toBool(), true);
    QCOMPARE(description(0), QStringLiteral("現在の壁紙"));
    QCOMPARE(model.index(2).data(TitleListModel::CurrentWallpaperRole).toBool(), false);
    model.setCurrentWallpaper(std::nullopt);
    QCOMPARE(model.index(0).data(TitleListModel::CurrentWallpaperRole).toBool(), false);

    // Marks go with the entry's file, not its row.
    QVERIFY(titles.catalogue->add(QStringLiteral("/p/first.bmp"),
                                  {QStringLiteral("Aardvark"), {}, store::Placement::Tiled}));
    QCOMPARE(model.index(3).data().toString(), QStringLiteral("Beta"));
    QCOMPARE(model.index(3).data(TitleListModel::MissingFileRole).toBool(), true);
    QCOMPARE(model.index(2).data(TitleListModel::MissingFileRole).toBool(), false);
}

namespace {

// Pixels of the row's rectangle in the view that are (nearly) `colour`.
int pixelsOf(const QImage &image, const QRect &rect, const QColor &colour)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40
                && std::abs(c.blue() - colour.blue()) < 40)
                ++n;
        }
    }
    return n;
}

// The left edge of the drawn text: the first column, from the left, with a
// pixel that is not the background.
int firstInkColumn(const QImage &image, const QRect &rect, const QColor &background)
{
    for (int x = rect.left(); x <= rect.right(); ++x) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            if (image.pixelColor(x, y) != background)
                return x;
        }
    }
    return -1;
}

} // namespace

void TestTitleList::marksAsDrawn()
{
    ShownList list({"MMMM", "WWWW", "HHHH"});
    QPalette palette = list.view.palette();
    const QColor text(0, 0, 255), greyed(255, 0, 0), base(255, 255, 255);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Disabled, QPalette::Text, greyed);
    palette.setColor(QPalette::Base, base);
    list.view.setPalette(palette);
    QFont font = list.view.font();
    font.setPixelSize(24);
    list.view.setFont(font);
    QVERIFY(QTest::qWaitForWindowExposed(&list.view));
    list.model.setMissingFiles(store::MissingPaths::of({list.titles.pathOf(1)}));
    list.model.setCurrentWallpaper(list.titles.pathOf(2));

    const QImage image = list.view.viewport()->grab().toImage();
    const auto rowRect = [&](const QString &title) {
        return list.view.visualRect(list.model.index(list.rowOf(title)));
    };
    // The missing file's title in the disabled text colour, the others not.
    QVERIFY(pixelsOf(image, rowRect("WWWW"), greyed) > 20);
    QCOMPARE(pixelsOf(image, rowRect("WWWW"), text), 0);
    QVERIFY(pixelsOf(image, rowRect("MMMM"), text) > 20);
    QCOMPARE(pixelsOf(image, rowRect("MMMM"), greyed), 0);
    // The wallpaper set last has its mark before the title, which moves right.
    const int plain = firstInkColumn(image, rowRect("MMMM"), base);
    const int marked = firstInkColumn(image, rowRect("HHHH"), base);
    QVERIFY(plain >= 0 && marked >= 0);
    QVERIFY2(marked < plain, "the mark starts where the titles do");
    const QImage unmarked = [&] {
        list.model.setCurrentWallpaper(std::nullopt);
        return list.view.viewport()->grab().toImage();
    }();
    QCOMPARE(firstInkColumn(unmarked, rowRect("HHHH"), base), plain);
    // Rows keep one height with the mark.
    QCOMPARE(rowRect("HHHH").height(), rowRect("MMMM").height());
}

namespace {

// The regions of the paint events a widget gets.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(QWidget *w) { w->installEventFilter(this); }
    QRegion painted;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

} // namespace

void TestTitleList::marksRepaintTheRowsShown()
{
    // More titles than the list shows: marks of every row come at once.
    QStringList many;
    for (int i = 0; i < 200; ++i)
        many << QStringLiteral("title %1").arg(i, 3, 10, QLatin1Char('0'));
    ShownList list(many);
    QVERIFY(QTest::qWaitForWindowExposed(&list.view));
    QApplication::processEvents();
    const QRect shownRow = list.view.visualRect(list.model.index(list.rowOf("title 001")));
    QVERIFY(list.view.viewport()->rect().contains(shownRow));

    QStringList paths;
    for (int i = 0; i < many.size(); ++i)
        paths << list.titles.pathOf(i);
    PaintWatch watch(list.view.viewport());
    list.model.setMissingFiles(store::MissingPaths::of(paths));
    QTRY_VERIFY(watch.painted.contains(shownRow));
    QVERIFY(
        list.model.index(list.rowOf("title 001")).data(TitleListModel::MissingFileRole).toBool());

    // And the mark of the wallpaper set last, on its own row.
    const QRect lastShown = list.view.visualRect(list.model.index(list.rowOf("title 003")));
    watch.painted = QRegion();
    list.model.setCurrentWallpaper(list.titles.pathOf(3));
    QTRY_VERIFY(watch.painted.contains(lastShown));
}

QTEST_MAIN(TestTitleList)
#include "tst_titlelist.moc"

void TestTitleList::keysWhileALargeListFills_data()
{
    QTest::addColumn<QString>("keys"); // "End", "Down", or typed text
    QTest::addColumn<QString>("found"); // the current title after
    QTest::newRow("End: the last title") << "End"
                                         << "zebra";
    QTest::newRow("Down: the next title") << "Down"
                                          << "title 00000";
    QTest::newRow("a title typed that sorts last") << "zeb"
                                                   << "zebra";
}

void TestTitleList::keysWhileALargeListFills()
{
    QFETCH(QString, keys);
    QFETCH(QString, found);
    // So many titles that the order of the rest is made on another thread
    // and the rows are placed in several batches between events; the one
    // that sorts last comes first in the file.
    QStringList titles{QStringLiteral("zebra")};
    for (int i = 0; i < 30000; ++i)
        titles << QStringLiteral("title %1").arg((i * 7919) % 30000, 5, 10, QLatin1Char('0'));
    ShownList list(titles);
    list.view.doItemsLayout(); // the first batch, as showing makes it
    QVERIFY(!list.view.isLaidOut());

    list.view.setCurrentIndex(list.model.index(0)); // "(壁紙なし)"
    if (keys == "End")
        QTest::keyClick(&list.view, Qt::Key_End);
    else if (keys == "Down")
        QTest::keyClick(&list.view, Qt::Key_Down);
    else
        QTest::keyClicks(&list.view, keys);
    QCOMPARE(list.current(), found);
    QCOMPARE(list.view.currentIndex().row(), list.rowOf(found));
    // Shown where it is, and the rest of the rows placed once.
    QVERIFY(
        list.view.viewport()->rect().intersects(list.view.visualRect(list.view.currentIndex())));
    QTRY_VERIFY(list.view.isLaidOut());
    QCOMPARE(list.view.layoutMode(), QListView::SinglePass);
    QCOMPARE(list.model.rowCount(), titles.size() + 1);
}
