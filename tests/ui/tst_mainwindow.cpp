// The main window's menu, commands, drops, wallpaper application, comment
// pop-up, the list's context menu with its commands that give entries new
// files, and the marks of missing files and of the wallpaper set last,
// driven through the real widgets with recording prompts and setter.

#include "BmpWriter.h"
#include "MainHarness.h"
#include "Require.h"
#include "desktop/Help.h"
#include "desktop/HelpViewer.h"
#include "store/Catalogue.h"
#include "store/Profile.h"
#include "ui/CommentPopup.h"
#include "ui/EntryCommands.h"
#include "ui/EntryDialog.h"
#include "ui/EntryMarks.h"
#include "ui/ListMenu.h"
#include "ui/TitleList.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QRadioButton>
#include <QSignalSpy>
#include <QUrl>

using namespace zentora;
using test::MainHarness;
using test::ModalDriver;
using test::readAll;
using test::writeFile;

namespace {

const QByteArray kCatalogue = "[System]\r\nOptionSave=No\r\n"
                              "[BitMapDB]\r\n"
                              "/pics/centre.bmp=Centre,中央の絵,1\r\n"
                              "/pics/tile.bmp=Tile,,2\r\n"
                              "@/pics/ask.bmp=Ask,choose,0\r\n"
                              "/pics/odd.bmp=Odd,hand edited,7\r\n"
                              "/pics/mixed.bmp=Mixed,,1,/Pics/Mixed.BMP\r\n";

const QByteArray kHelp
    = "<html><head><meta charset=\"utf-8\"></head><body><h1>目次</h1></body></html>";

struct Window {
    MainHarness h;
    std::unique_ptr<ui::MainWindow> w;

    // `before` runs before the load step, with the folder ready.
    explicit Window(const QByteArray &settings = kCatalogue,
                    const std::function<void(MainHarness &)> &before = {})
    {
        // "@" is the test's own folder, where the pictures that are asked
        // about exist for real.
        if (!settings.isNull())
            writeFile(h.settingsPath(),
                      QByteArray(settings).replace('@', QFile::encodeName(h.dir.path())));
        bmpwriter::write(h.dir.filePath(QStringLiteral("pics/ask.bmp")),
                         bmpwriter::encode(bmpwriter::quadrants(4, 4), 24));
        writeFile(h.helpPath(), kHelp);
        if (before)
            before(h);
        w = app::runLoadStep(h.ctx);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The window is centred by its frame once it has one (the offscreen
        // platform gives it one too): clicks are aimed after that move.
        QTRY_VERIFY(centredByItsFrame());
        h.prompts.clear();
    }
    bool centredByItsFrame() const
    {
        const QRect frame = w->windowHandle()->frameGeometry();
        const QRect area = w->screen()->geometry();
        return frame != w->windowHandle()->geometry()
            && frame.topLeft()
            == QPoint(area.x() + (area.width() - frame.width()) / 2,
                      area.y() + (area.height() - frame.height()) / 2);
    }
    ui::TitleListView *list() const { return w->titleList(); }
    // The settings as this window's file holds them.
    QByteArray written(const QByteArray &settings) const
    {
        return QByteArray(settings).replace('@', QFile::encodeName(h.dir.path()));
    }
    void run(const char *menuItem) const { w->action(QString::fromLatin1(menuItem))->trigger(); }
    int rowOf(const QString &title) const { return titles().indexOf(title); }
    void select(const QString &title) const
    {
        list()->setCurrentIndex(list()->model()->index(rowOf(title), 0));
    }
    QPoint centreOf(const QString &title) const
    {
        return list()->visualRect(list()->model()->index(rowOf(title), 0)).center();
    }
    void doubleClick(const QString &title) const
    {
        // A double-click is a press and release followed by the double-click.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, centreOf(title));
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, centreOf(title));
    }
    // Drags `mime` onto the window and drops it, as a file manager does;
    // whether the window took it.
    bool drop(QMimeData *mime) const
    {
        const QPoint at(10, 10);
        QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        enter.setAccepted(false);
        QApplication::sendEvent(w.get(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        dropped.setAccepted(false);
        QApplication::sendEvent(w.get(), &dropped);
        return dropped.isAccepted();
    }
    QStringList titles() const { return test::titlesOf(*w); }
    QStringList records() const { return test::recordsOf(*w); }

    ui::TitleListModel *model() const { return w->entries()->model(); }
    QVariant mark(const QString &title, int role) const
    {
        return model()->index(rowOf(title)).data(role);
    }
    bool missing(const QString &title) const
    {
        return mark(title, ui::TitleListModel::MissingFileRole).toBool();
    }
    bool current(const QString &title) const
    {
        return mark(title, ui::TitleListModel::CurrentWallpaperRole).toBool();
    }
    // What assistive technology reads for a title besides its name.
    QString description(const QString &title) const
    {
        // Offscreen there is no accessibility bridge, so the views tell no
        // interface of their changes: a fresh one reads what a listening
        // screen reader would.
        if (QAccessibleInterface *old = QAccessible::queryAccessibleInterface(this->list()))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(this->list());
        for (int i = 0; list && i < list->childCount(); ++i) {
            if (list->child(i)->text(QAccessible::Name) == title)
                return list->child(i)->text(QAccessible::Description);
        }
        return QStringLiteral("(no such title)");
    }
    // The first check of the files has come back.
    bool checked() const { return model()->missingFiles().has_value(); }

    // The right button pressed where a user would, through the window, and
    // the context menu that came up.
    QMenu *rightClick(QPoint inViewport) const
    {
        const QPoint at = list()->viewport()->mapTo(w.get(), inViewport);
        QTest::mousePress(w->windowHandle(), Qt::RightButton, {}, at);
        QTest::mouseRelease(w->windowHandle(), Qt::RightButton, {}, at);
        return qobject_cast<QMenu *>(QApplication::activePopupWidget());
    }
    QMenu *rightClick(const QString &title) const { return rightClick(centreOf(title)); }
    // Chooses an item of the menu that is up, with the mouse.
    static void choose(QMenu *menu, const char *name)
    {
        QAction *item = nullptr;
        for (QAction *a : menu->actions()) {
            if (a->objectName() == QLatin1String(name))
                item = a;
        }
        QVERIFY2(item && item->isEnabled(), name);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }
    // Another window comes to the front, then this one again.
    void leaveAndComeBack() const
    {
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }
};

std::unique_ptr<QMimeData> files(const QStringList &names)
{
    QList<QUrl> urls;
    for (const QString &name : names)
        urls << (name.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(name) : QUrl(name));
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls(urls);
    return mime;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void menuItems_data();
    void menuItems();
    void menuStructure();
    void listIsTheOnlyFocus();
    void titlesReachAssistiveTechnology();
    void nothingLooksSelectedAtStart();
    void enterAppliesAndDeleteRemoves();

    void registerCancelledChangesNothing();
    void registerNewFileKeepsRealPath();
    void registerAndSetAPngThroughAllFiles();
    void registerKnownFileIsRefused();
    void registerWriteFailureLeavesListsAsTheFile();
    void refusals_data();
    void refusals();
    void deleteAskFirst_data();
    void deleteAskFirst();
    void reRegisterReplacesTitle();
    void reRegisterOpensHandEditedPositionAsAsk();
    void titleCheckAgainstTheCatalogue_data();
    void titleCheckAgainstTheCatalogue();

    void dropHandlesEachFileInTurn();
    void dropSameFileTwice();
    void dropOfNoNamesIsRefused();

    void applyByPosition_data();
    void applyByPosition();
    void applyNoWallpaper();
    void applyFailureShowsOnce();

    void popupPlacement_data();
    void popupPlacement();
    void popupFollowsSelectionAndHides();

    void listMenuOnTheRightButton_data();
    void listMenuOnTheRightButton();
    void listMenuFromTheKeyboard_data();
    void listMenuFromTheKeyboard();
    void listMenuCommands_data();
    void listMenuCommands();
    void relinkOneEntry_data();
    void relinkOneEntry();
    void relinkWindowsCatalogueFromAFolder();
    void relinkFailedWriteChangesNothing();
    void relinkWithNothingMissing();
    void relinkToAPathShiftJisCannotHold();
    void registerSeveralFilesInTurn();
    void missingMarksFollowTheFiles();
    void currentWallpaperMarked();

    void saveLocateWritesAtOnce();
    void fontDialogAppliesInOrder();
    void fontDialogCancelledChangesNothing();
    void backgroundColour();
    void stayOnTop();
    void help();
};

void TestMainWindow::menuItems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<bool>("checkable");
    auto row = [](const char *n, const char *cap, const char *sc = "", bool chk = false) {
        QTest::newRow(n) << QString::fromLatin1(n) << QString::fromUtf8(cap)
                         << QString::fromLatin1(sc) << chk;
    };
    row("mnuFile", "ﾌｧｲﾙ(&F)");
    row("mnuDBAdd", "壁紙の登録(&A)", "Ctrl+A");
    row("mnuDBRep", "壁紙の登録変更(&R)", "Ctrl+R");
    row("mnuDBDel", "壁紙の登録抹消(&D)", "Ctrl+D");
    row("mnuExit", "終了(&X)");
    row("mnuView", "表示(&V)");
    row("mnuWindowTop", "常に手前に表示(&T)", "", true);
    row("mnuOption", "ｵﾌﾟｼｮﾝ(&O)");
    row("mnuFont", "フォントの設定(&F)...");
    row("mnuBackColor", "背景色の設定(&C)...");
    row("mnuSaveLocate", "終了時に設定を保存(&S)", "", true);
    row("mnuHelp", "ﾍﾙﾌﾟ(&H)");
    row("mnuAppHelp", "目次(&C)", "F1");
    row("mnuHelpUsage", "ヘルプの使い方(&H)");
    row("mnuAbout", "&About...");
}

void TestMainWindow::menuItems()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, shortcut);
    QFETCH(bool, checkable);
    Window win(QByteArray{});
    QAction *a = win.w->action(name);
    QVERIFY(a);
    QCOMPARE(a->text(), caption);
    QCOMPARE(a->shortcut().toString(QKeySequence::PortableText), shortcut);
    QCOMPARE(a->isCheckable(), checkable);
    QVERIFY(a->isEnabled() && a->isVisible());
}

void TestMainWindow::menuStructure()
{
    Window win(QByteArray{});
    QStringList tops;
    QStringList items;
    for (QAction *top : win.w->menuBar()->actions()) {
        tops << top->text();
        for (QAction *a : top->menu()->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        items << QStringLiteral("|");
    }
    QCOMPARE(tops, (QStringList{"ﾌｧｲﾙ(&F)", "表示(&V)", "ｵﾌﾟｼｮﾝ(&O)", "ﾍﾙﾌﾟ(&H)"}));
    QCOMPARE(items,
             (QStringList{"壁紙の登録(&A)", "壁紙の登録変更(&R)", "壁紙の登録抹消(&D)", "-",
                          "終了(&X)", "|", "常に手前に表示(&T)", "|", "フォントの設定(&F)...", "-",
                          "背景色の設定(&C)...", "-", "終了時に設定を保存(&S)", "|", "目次(&C)",
                          "ヘルプの使い方(&H)", "-", "&About...", "|"}));
    QCOMPARE(win.w->action(u"Z30")->isSeparator(), true);
    QCOMPARE(win.w->objectName(), QStringLiteral("frmMain"));
    QCOMPARE(win.w->windowTitle(), QStringLiteral("Zentora"));
    QTRY_VERIFY(!win.w->windowIcon().pixmap(32).isNull());
}

void TestMainWindow::listIsTheOnlyFocus()
{
    Window win;
    QVERIFY(QTest::qWaitForWindowActive(win.w.get()));
    win.list()->setFocus();
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), win.list());
    }
    // The shortcuts reach their commands from the list.
    QTest::keyClick(win.list(), Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(win.h.prompts.messageLines().value(0),
             QStringLiteral("確認|48|リストから登録抹消する壁紙タイトルを選択してください。"));
    QTest::keyClick(win.list(), Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(win.h.prompts.messageLines().value(1),
             QStringLiteral("確認|48|リストから登録変更する壁紙タイトルを選択してください。"));
    QTest::keyClick(win.list(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(win.h.prompts.fileRequests.size(), 1);
    QTest::keyClick(win.list(), Qt::Key_F1);
    QVERIFY(win.w->help()->viewer() && win.w->help()->viewer()->isVisible());
}

void TestMainWindow::titlesReachAssistiveTechnology()
{
    Window win;
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(win.list());
    QVERIFY(list);
    QVERIFY(!list->text(QAccessible::Name).isEmpty());
    QStringList seen;
    for (int i = 0; i < list->childCount(); ++i) {
        const QString text = list->child(i)->text(QAccessible::Name);
        if (!text.isEmpty())
            seen << text;
    }
    QCOMPARE(seen, win.titles());
}

void TestMainWindow::nothingLooksSelectedAtStart()
{
    Window win;
    QVERIFY(QTest::qWaitForWindowActive(win.w.get()));
    QCOMPARE(QApplication::focusWidget(), win.list());
    // No selection and no current row: nothing is drawn as chosen.
    QVERIFY(!win.list()->currentIndex().isValid());
    QCOMPARE(win.list()->selectedRow(), -1);
    QVERIFY(!win.list()->selectionModel()->hasSelection());
    // Focus going away and back does not make a row current either.
    win.w->menuBar()->setFocus();
    win.list()->setFocus(Qt::TabFocusReason);
    QVERIFY(!win.list()->currentIndex().isValid());
    // The keyboard still reaches the rows: Down selects the first.
    QTest::keyClick(win.list(), Qt::Key_Down);
    QCOMPARE(win.list()->selectedRow(), 0);
    QCOMPARE(win.list()->currentIndex().row(), 0);
}

void TestMainWindow::enterAppliesAndDeleteRemoves()
{
    Window win;
    QVERIFY(QTest::qWaitForWindowActive(win.w.get()));
    // Enter with nothing selected does nothing.
    QTest::keyClick(win.list(), Qt::Key_Return);
    QVERIFY(win.h.setter.calls.isEmpty());
    win.select(QStringLiteral("Centre"));
    QTest::keyClick(win.list(), Qt::Key_Return);
    QCOMPARE(win.h.setter.calls, QStringList{QStringLiteral("/pics/centre.bmp|centred")});
    win.select(QStringLiteral("Tile"));
    QTest::keyClick(win.list(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(win.h.setter.calls.value(1), QStringLiteral("/pics/tile.bmp|tiled"));
    // Delete runs 登録抹消, with its question first.
    win.h.prompts.answers = {desktop::MessageAnswer::Ok};
    QTest::keyClick(win.list(), Qt::Key_Delete);
    QCOMPARE(win.h.prompts.messageLines(),
             QStringList{QStringLiteral("確認|33|Tile を抹消してもよろしいですか？")});
    QVERIFY(!win.titles().contains(QStringLiteral("Tile")));
    QVERIFY(!readAll(win.h.settingsPath()).contains("/pics/tile.bmp="));
}

void TestMainWindow::registerCancelledChangesNothing()
{
    Window win;
    const QByteArray before = readAll(win.h.settingsPath());
    win.run("mnuDBAdd");
    QCOMPARE(win.h.prompts.fileRequests.size(), 1);
    const auto request = win.h.prompts.fileRequests.last();
    QCOMPARE(request.title, QStringLiteral("壁紙の登録"));
    QCOMPARE(request.filterPairs,
             QStringLiteral("壁紙ファイル(*.BMP)|*.BMP|すべてのファイル(*.*)|*.*|"));
    QCOMPARE(request.initialName, QStringLiteral("*.BMP"));
    QCOMPARE(request.owner, win.w.get());
    QVERIFY(win.h.prompts.messages.isEmpty());

    // A new file whose entry dialog is cancelled changes nothing either.
    win.h.prompts.fileToChoose = win.h.dir.filePath(QStringLiteral("New.bmp"));
    ModalDriver driver;
    driver.then([](QWidget *d) { test::cancelDialog(d); });
    win.run("mnuDBAdd");
    QCOMPARE(readAll(win.h.settingsPath()), before);
    QCOMPARE(win.titles().size(), 6);
    QCOMPARE(win.records().size(), 5);
}

// すべてのファイル(*.*) lets a PNG be chosen: it is previewed, registered and
// set like a BMP, the check before the position question letting it through.
void TestMainWindow::registerAndSetAPngThroughAllFiles()
{
    Window win;
    const QString png = win.h.dir.filePath(QStringLiteral("Photos/umi.png"));
    QVERIFY(QDir().mkpath(QFileInfo(png).path()));
    QVERIFY(bmpwriter::quadrants(8, 6).save(png, "PNG"));
    win.h.prompts.fileToChoose = png;
    ModalDriver driver;
    bool previewed = false;
    driver.then([&](QWidget *d) {
        auto *dialog = qobject_cast<ui::EntryDialog *>(d);
        QVERIFY(dialog);
        previewed = QTest::qWaitFor([&] { return !dialog->previewLabel()->pixmap().isNull(); });
        test::fillEntryDialog(d, QStringLiteral("海の写真"), {}, 0);
    });
    win.run("mnuDBAdd");
    QVERIFY(driver.finished());
    QVERIFY(previewed);
    QVERIFY(win.h.prompts.messages.isEmpty());

    ModalDriver ask;
    bool asked = false;
    ask.then([&](QWidget *d) {
        asked = d->objectName() == QLatin1String("frmChange");
        QTest::keyClick(d, Qt::Key_Return);
    });
    win.doubleClick(QStringLiteral("海の写真"));
    QVERIFY(asked);
    QVERIFY(win.h.prompts.messages.isEmpty());
    QCOMPARE(win.h.setter.calls, QStringList{png + QStringLiteral("|centred")});
}

void TestMainWindow::registerNewFileKeepsRealPath()
{
    Window win;
    win.select(QStringLiteral("Tile"));
    const QString real = win.h.dir.filePath(QStringLiteral("Photos/Umi.BMP"));
    win.h.prompts.fileToChoose = real;
    ModalDriver driver;
    driver.then([&](QWidget *d) {
        // A new file opens empty.
        auto *dialog = qobject_cast<ui::EntryDialog *>(d);
        QVERIFY(dialog);
        QCOMPARE(dialog->path(), real);
        QVERIFY(dialog->titleEdit()->text().isEmpty());
        QVERIFY(dialog->placementButton(store::Placement::AskEachTime)->isChecked());
        test::fillEntryDialog(d, QStringLiteral("海"), QStringLiteral("夏"), 2);
    });
    win.run("mnuDBAdd");
    QVERIFY(driver.finished());
    QVERIFY(win.h.prompts.messages.isEmpty());
    const QString key = real.toLower();
    QVERIFY(win.titles().contains(QStringLiteral("海")));
    QVERIFY(win.records().contains(key + QStringLiteral(",海,夏,2,") + real));
    // The catalogue came from Windows (CR LF): new text stays Shift_JIS.
    QVERIFY(readAll(win.h.settingsPath())
                .contains(key.toUtf8() + "=\x8A\x43,\x89\xC4,2," + real.toUtf8()));
    // The selection was not moved to the new title.
    QCOMPARE(win.list()->selectedTitle(), QStringLiteral("Tile"));
    // The old lines are kept byte for byte.
    QVERIFY(readAll(win.h.settingsPath()).startsWith(win.written(kCatalogue)));
}

void TestMainWindow::registerKnownFileIsRefused()
{
    Window win;
    // The same file, however its path is spelt.
    win.h.prompts.fileToChoose = QStringLiteral("/pics/./x/../tile.bmp");
    win.run("mnuDBAdd");
    QCOMPARE(win.h.prompts.messageLines(),
             QStringList{QStringLiteral(
                 "登録の中止|16|既に Tile というタイトルで登録されています - /pics/tile.bmp")});
    QVERIFY(!QApplication::activeModalWidget());

    // Other letter case names another file: a new entry of its own.
    win.h.prompts.clear();
    win.h.prompts.fileToChoose = QStringLiteral("/PICS/Tile.bmp");
    ModalDriver driver;
    QString shown;
    driver.then([&](QWidget *d) {
        shown = qobject_cast<ui::EntryDialog *>(d)->path();
        test::cancelDialog(d);
    });
    win.run("mnuDBAdd");
    QVERIFY(driver.finished());
    QCOMPARE(shown, QStringLiteral("/PICS/Tile.bmp"));
    QVERIFY(win.h.prompts.messageLines().isEmpty());
}

void TestMainWindow::registerWriteFailureLeavesListsAsTheFile()
{
    MainHarness h;
    // The settings folder cannot be made: its parent is a plain file. (Tests
    // run as root in CI, where a read-only folder would still be written.)
    QVERIFY(writeFile(h.dir.filePath(QStringLiteral("config")), "not a folder"));
    std::unique_ptr<ui::MainWindow> w = app::runLoadStep(h.ctx);
    QVERIFY(w);
    w->show();
    h.prompts.fileToChoose = h.dir.filePath(QStringLiteral("a.bmp"));
    ModalDriver driver;
    driver.then([](QWidget *d) {
        test::fillEntryDialog(d, QStringLiteral("A"), {}, 1);
        // The dialog stays open after the failed write; leave it.
        QVERIFY(d->isVisible());
        test::cancelDialog(d);
    });
    w->action(u"mnuDBAdd")->trigger();
    const QStringList msgs = h.prompts.messageLines();
    QCOMPARE(msgs.size(), 1);
    QVERIFY(
        msgs.first().startsWith(QStringLiteral("エラー|16|設定ファイルに書き込めませんでした。\r\n")
                                + h.settingsPath() + QStringLiteral("\r\n")));
    // The system's reason follows, in Japanese.
    QVERIFY2(
        msgs.first().endsWith(QStringLiteral("\r\nパスの途中にフォルダではないものがあります。")),
        qPrintable(msgs.first()));
    QCOMPARE(test::titlesOf(*w), QStringList{QStringLiteral("(壁紙なし)")});
    QCOMPARE(w->entries()->catalogue().size(), 0);
}

void TestMainWindow::refusals_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("message");
    QTest::newRow("delete, nothing selected")
        << "mnuDBDel" << QString()
        << "確認|48|リストから登録抹消する壁紙タイトルを選択してください。";
    QTest::newRow("delete, no wallpaper") << "mnuDBDel"
                                          << "(壁紙なし)"
                                          << "確認|48|(壁紙なし)は登録抹消できません。";
    QTest::newRow("re-register, nothing selected")
        << "mnuDBRep" << QString()
        << "確認|48|リストから登録変更する壁紙タイトルを選択してください。";
    QTest::newRow("re-register, no wallpaper") << "mnuDBRep"
                                               << "(壁紙なし)"
                                               << "確認|48|(壁紙なし)は登録変更できません。";
}

void TestMainWindow::refusals()
{
    QFETCH(QString, command);
    QFETCH(QString, selected);
    QFETCH(QString, message);
    Window win;
    const QByteArray before = readAll(win.h.settingsPath());
    if (!selected.isNull())
        win.select(selected);
    win.w->action(command)->trigger();
    QCOMPARE(win.h.prompts.messageLines(), QStringList{message});
    QCOMPARE(readAll(win.h.settingsPath()), before);
    QCOMPARE(win.titles().size(), 6);
}

Q_DECLARE_METATYPE(zentora::desktop::MessageAnswer)

void TestMainWindow::deleteAskFirst_data()
{
    QTest::addColumn<desktop::MessageAnswer>("answer");
    QTest::newRow("cancel keeps it") << desktop::MessageAnswer::Cancel;
    QTest::newRow("ok removes it") << desktop::MessageAnswer::Ok;
}

void TestMainWindow::deleteAskFirst()
{
    QFETCH(desktop::MessageAnswer, answer);
    Window win;
    const QByteArray before = readAll(win.h.settingsPath());
    win.select(QStringLiteral("Tile"));
    win.h.prompts.answers = {answer};
    win.run("mnuDBDel");
    QCOMPARE(win.h.prompts.messageLines(),
             QStringList{QStringLiteral("確認|33|Tile を抹消してもよろしいですか？")});
    if (answer != desktop::MessageAnswer::Ok) {
        QCOMPARE(readAll(win.h.settingsPath()), before);
        QVERIFY(win.titles().contains(QStringLiteral("Tile")));
        return;
    }
    QByteArray expected = before;
    expected.replace("/pics/tile.bmp=Tile,,2\r\n", "");
    QCOMPARE(readAll(win.h.settingsPath()), expected);
    QVERIFY(!win.titles().contains(QStringLiteral("Tile")));
    QVERIFY(!win.records().contains(QStringLiteral("/pics/tile.bmp,Tile,,2")));
    QCOMPARE(win.records().size(), 4);
    QCOMPARE(win.list()->selectedRow(), -1);
}

void TestMainWindow::reRegisterReplacesTitle()
{
    Window win;
    win.select(QStringLiteral("Mixed"));
    ModalDriver driver;
    driver.then([](QWidget *d) {
        // It opens with the stored values and the path as the user gave it.
        auto *dialog = qobject_cast<ui::EntryDialog *>(d);
        QVERIFY(dialog);
        QCOMPARE(dialog->titleEdit()->text(), QStringLiteral("Mixed"));
        QCOMPARE(dialog->path(), QStringLiteral("/Pics/Mixed.BMP"));
        QVERIFY(d->findChild<QRadioButton *>(QStringLiteral("optLocate1"))->isChecked());
        test::fillEntryDialog(d, QStringLiteral("Zebra"), QStringLiteral("new"), 2);
    });
    win.run("mnuDBRep");
    QVERIFY(driver.finished());
    QVERIFY(!win.titles().contains(QStringLiteral("Mixed")));
    QCOMPARE(win.titles().last(), QStringLiteral("Zebra"));
    QVERIFY(win.records().contains(QStringLiteral("/pics/mixed.bmp,Zebra,new,2,/Pics/Mixed.BMP")));
    QCOMPARE(win.records().size(), 5);
    QCOMPARE(win.list()->selectedRow(), -1);
    const QByteArray after = readAll(win.h.settingsPath());
    QCOMPARE(after.count("/pics/mixed.bmp="), 1);
    QVERIFY(after.contains("/pics/mixed.bmp=Zebra,new,2,/Pics/Mixed.BMP\r\n"));
}

void TestMainWindow::reRegisterOpensHandEditedPositionAsAsk()
{
    Window win;
    win.select(QStringLiteral("Odd")); // stored digit 7: no button of its own
    ModalDriver driver;
    driver.then([](QWidget *d) {
        auto *dialog = qobject_cast<ui::EntryDialog *>(d);
        QVERIFY(dialog);
        QCOMPARE(dialog->commentEdit()->text(), QStringLiteral("hand edited"));
        QVERIFY(dialog->placementButton(store::Placement::AskEachTime)->isChecked());
        test::cancelDialog(d);
    });
    win.run("mnuDBRep");
    QVERIFY(driver.finished());
    QVERIFY(win.titles().contains(QStringLiteral("Odd")));
}

void TestMainWindow::titleCheckAgainstTheCatalogue_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("saved");
    QTest::newRow("own title kept") << "Tile" << true;
    QTest::newRow("another entry's title") << "Centre" << false;
    QTest::newRow("another entry's title in other letter case") << "centre" << true;
    QTest::newRow("a new title") << "Tiles" << true;
}

void TestMainWindow::titleCheckAgainstTheCatalogue()
{
    QFETCH(QString, title);
    QFETCH(bool, saved);
    Window win;
    win.select(QStringLiteral("Tile"));
    ModalDriver driver;
    driver.then([&](QWidget *d) {
        test::fillEntryDialog(d, title, {}, 2);
        if (d->isVisible())
            test::cancelDialog(d);
    });
    win.run("mnuDBRep");
    QVERIFY(driver.finished());
    const QByteArray line
        = "/pics/tile.bmp=" + (saved ? title.toUtf8() : QByteArray("Tile")) + ",,2\r\n";
    QVERIFY2(readAll(win.h.settingsPath()).contains(line), line.constData());
    QCOMPARE(win.titles().contains(title), true);
    QCOMPARE(win.h.prompts.messageLines(),
             saved
                 ? QStringList()
                 : QStringList{QStringLiteral("確認|48|指定したタイトルは、既に別の壁紙で登録されて"
                                              "います。\r\n別のタイトルを入力してください。")});
    QCOMPARE(readAll(win.h.settingsPath()).count("/pics/tile.bmp="), 1);
}

void TestMainWindow::dropHandlesEachFileInTurn()
{
    Window win(QByteArray{});
    const QString one = win.h.dir.filePath(QStringLiteral("one.bmp"));
    const QString two = win.h.dir.filePath(QStringLiteral("two.txt"));
    const QString three = win.h.dir.filePath(QStringLiteral("three.BMP"));
    QStringList seen; // the file of each entry dialog, in turn
    auto fill = [&](QWidget *d) {
        auto *dialog = qobject_cast<ui::EntryDialog *>(d);
        QVERIFY(dialog);
        seen << dialog->path();
        test::fillEntryDialog(d, QFileInfo(dialog->path()).baseName(), {}, 1);
    };
    ModalDriver driver;
    driver.then(fill).then(fill);
    const auto mime = files({one, two, QStringLiteral("https://example.org/pic.bmp"), three});
    QVERIFY(win.drop(mime.get()));
    // Handled once the drop has completed, not inside it.
    QVERIFY(seen.isEmpty());
    QTRY_VERIFY(driver.finished());
    QCOMPARE(seen, (QStringList{one, three}));
    QCOMPARE(
        win.h.prompts.messageLines(),
        (QStringList{QStringLiteral("確認|48|拡張子が違います - ") + two,
                     QStringLiteral("確認|48|拡張子が違います - https://example.org/pic.bmp")}));
    QCOMPARE(win.titles(), (QStringList{"(壁紙なし)", "one", "three"}));
    QVERIFY(win.records().contains(three.toLower() + QStringLiteral(",three,,1,") + three));
}

void TestMainWindow::dropSameFileTwice()
{
    Window win(QByteArray{});
    const QString file = win.h.dir.filePath(QStringLiteral("same.bmp"));
    ModalDriver driver;
    driver.then([](QWidget *d) { test::fillEntryDialog(d, QStringLiteral("Same"), {}, 0); });
    const auto mime = files({file, file});
    QVERIFY(win.drop(mime.get()));
    QTRY_COMPARE(
        win.h.prompts.messageLines(),
        QStringList{QStringLiteral("登録の中止|16|既に Same というタイトルで登録されています - ")
                    + file.toLower()});
    QCOMPARE(win.records().size(), 1);
}

void TestMainWindow::dropOfNoNamesIsRefused()
{
    Window win(QByteArray{});
    QMimeData picture;
    picture.setData(QStringLiteral("image/png"), QByteArray("\x89PNG"));
    QVERIFY(!win.drop(&picture));
    QMimeData nothing;
    nothing.setData(QStringLiteral("text/uri-list"), QByteArray("\r\n"));
    QVERIFY(!win.drop(&nothing));
    // A drop that is taken is handled after anything the refused ones left
    // to do: once its message is there, it is the only one.
    const QString text = win.h.dir.filePath(QStringLiteral("later.txt"));
    const auto later = files({text});
    QVERIFY(win.drop(later.get()));
    QTRY_VERIFY(!win.h.prompts.messages.isEmpty());
    QCOMPARE(win.h.prompts.messageLines(),
             QStringList{QStringLiteral("確認|48|拡張子が違います - ") + text});
    QVERIFY(!QApplication::activeModalWidget());
}

void TestMainWindow::applyByPosition_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("dialogAnswer"); // -1: no dialog expected; 0 Esc, 1 Enter, 2 tile
    QTest::addColumn<QString>("wallpaper"); // what the setter was asked, empty: nothing
    QTest::newRow("centred") << "Centre" << -1 << "/pics/centre.bmp|centred";
    QTest::newRow("tiled") << "Tile" << -1 << "/pics/tile.bmp|tiled";
    QTest::newRow("real path used") << "Mixed" << -1 << "/Pics/Mixed.BMP|centred";
    QTest::newRow("ask, Enter centres") << "Ask" << 1 << "@/pics/ask.bmp|centred";
    QTest::newRow("ask, tile") << "Ask" << 2 << "@/pics/ask.bmp|tiled";
    QTest::newRow("ask, Esc sets nothing") << "Ask" << 0 << "";
    QTest::newRow("digit 7 sets nothing") << "Odd" << -1 << "";
}

void TestMainWindow::applyByPosition()
{
    QFETCH(QString, title);
    QFETCH(int, dialogAnswer);
    QFETCH(QString, wallpaper);
    Window win;
    const QByteArray before = readAll(win.h.settingsPath());
    bool dialogShown = false;
    ModalDriver driver;
    if (dialogAnswer >= 0) {
        driver.then([&](QWidget *d) {
            dialogShown = true;
            QCOMPARE(d->objectName(), QStringLiteral("frmChange"));
            QCOMPARE(d->findChild<QLabel *>(QStringLiteral("lblTitle"))->text(), title);
            if (dialogAnswer == 0) {
                QTest::keyClick(d, Qt::Key_Escape);
            } else if (dialogAnswer == 1) {
                QTest::keyClick(d, Qt::Key_Return);
            } else {
                d->findChild<QRadioButton *>(QStringLiteral("optLocate2"))->setChecked(true);
                d->findChild<QAbstractButton *>(QStringLiteral("cmdChange"))->click();
            }
        });
    }
    win.doubleClick(title);
    QCOMPARE(dialogShown, dialogAnswer >= 0);
    QCOMPARE(win.h.setter.calls,
             wallpaper.isEmpty() ? QStringList()
                                 : QStringList{QString(wallpaper).replace(u'@', win.h.dir.path())});
    QVERIFY(win.h.prompts.messages.isEmpty());
    QCOMPARE(readAll(win.h.settingsPath()), before);
    QCOMPARE(win.list()->selectedTitle(), title);
}

void TestMainWindow::applyNoWallpaper()
{
    Window win;
    win.h.setter.succeeds = false;
    win.doubleClick(QStringLiteral("(壁紙なし)"));
    QCOMPARE(win.h.setter.calls, QStringList{QStringLiteral("clear")});
    QVERIFY(win.h.prompts.messages.isEmpty());
}

void TestMainWindow::applyFailureShowsOnce()
{
    Window win;
    win.h.setter.succeeds = false;
    win.doubleClick(QStringLiteral("Centre"));
    // The design's message, and the setter's reason as its second line.
    QCOMPARE(win.h.prompts.messageLines(),
             QStringList{QStringLiteral("エラー|16|壁紙の変更に失敗しました。\r\n"
                                        "recording: told to refuse")});
}

void TestMainWindow::popupPlacement_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<int>("pressX");
    QTest::addColumn<QString>("edge"); // where the pop-up must end up
    QTest::newRow("at the mouse") << "Centre"
                                  << "中央の絵" << 10 << "at";
    QTest::newRow("pulled in from the right") << "Centre"
                                              << "中央の絵" << 395 << "right";
    QTest::newRow("no wallpaper text") << "(壁紙なし)"
                                       << "壁紙なしに設定する" << 2 << "at";
    QTest::newRow("empty comment") << "Tile"
                                   << "" << 10 << "at";
}

void TestMainWindow::popupPlacement()
{
    ZENTORA_REQUIRE(test::missingJapaneseFont());
    QFETCH(QString, title);
    QFETCH(QString, comment);
    QFETCH(int, pressX);
    QFETCH(QString, edge);
    Window win;
    win.list()->resize(400, win.list()->height());
    win.select(title);
    // The press lands on the title's row, at the wanted x.
    const QPoint at(pressX, win.centreOf(title).y());
    QTest::mousePress(win.list()->viewport(), Qt::LeftButton, {}, at);
    ui::CommentPopup *pop = win.w->popup();
    QVERIFY(pop->isVisible());
    QCOMPARE(pop->objectName(), QStringLiteral("popUpPic"));
    QCOMPARE(pop->text(), comment);
    // Measured in the pop-up's font, two pixels more each way for one line
    // (a pixel more where a glyph reaches past its advance: never cut).
    const QFontMetrics metrics(pop->font());
    QCOMPARE(pop->height(), metrics.height() + 2);
    QVERIFY(pop->width() >= metrics.horizontalAdvance(comment) + 2);
    QVERIFY(pop->width() <= metrics.horizontalAdvance(comment) + 3);
    const QPoint inList = at + win.list()->viewport()->pos();
    if (edge == QLatin1String("at"))
        QCOMPARE(pop->pos(), inList);
    else
        QCOMPARE(pop->geometry().right() + 1, win.list()->width());
    QTest::mouseRelease(win.list()->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(!pop->isVisible());
    QVERIFY(pop->title().isEmpty());
}

void TestMainWindow::popupFollowsSelectionAndHides()
{
    Window win;
    ui::CommentPopup *pop = win.w->popup();
    // Nothing selected yet: no pop-up.
    QTest::mousePress(win.list()->viewport(), Qt::RightButton, {},
                      win.centreOf(QStringLiteral("Tile")));
    QVERIFY(!pop->isVisible());
    QTest::mouseRelease(win.list()->viewport(), Qt::RightButton, {},
                        win.centreOf(QStringLiteral("Tile")));

    QTest::mousePress(win.list()->viewport(), Qt::LeftButton, {},
                      win.centreOf(QStringLiteral("Ask")));
    QVERIFY(pop->isVisible());
    QCOMPARE(pop->text(), QStringLiteral("choose"));
    const QPoint firstPos = pop->pos();
    // Moving within the same title leaves the pop-up where it is.
    const QPoint ask = win.centreOf(QStringLiteral("Ask"));
    QMouseEvent moveSame(QEvent::MouseMove, ask + QPoint(3, 0),
                         win.list()->viewport()->mapToGlobal(ask), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
    QApplication::sendEvent(win.list()->viewport(), &moveSame);
    QCOMPARE(pop->pos(), firstPos);
    // Dragging onto another title shows that title's comment there.
    win.select(QStringLiteral("Centre"));
    const QPoint other = win.centreOf(QStringLiteral("Centre"));
    QMouseEvent moveOther(QEvent::MouseMove, other, win.list()->viewport()->mapToGlobal(other),
                          Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(win.list()->viewport(), &moveOther);
    QCOMPARE(pop->text(), QStringLiteral("中央の絵"));
    QCOMPARE(pop->title(), QStringLiteral("Centre"));
    QTest::mouseRelease(win.list()->viewport(), Qt::LeftButton, {}, other);
    QVERIFY(!pop->isVisible());
}

void TestMainWindow::listMenuOnTheRightButton_data()
{
    QTest::addColumn<QString>("title"); // pressed on; "" below the titles
    QTest::addColumn<QList<bool>>("enabled"); // apply, edit, delete, new file, search
    QTest::newRow("a title") << "Tile" << QList<bool>{true, true, true, true, true};
    QTest::newRow("no wallpaper") << "(壁紙なし)" << QList<bool>{true, false, false, false, true};
    QTest::newRow("below the titles") << "" << QList<bool>{false, false, false, false, true};
}

void TestMainWindow::listMenuOnTheRightButton()
{
    QFETCH(QString, title);
    QFETCH(QList<bool>, enabled);
    Window win;
    win.select(QStringLiteral("Centre"));
    const QPoint at
        = title.isEmpty() ? QPoint(20, win.list()->viewport()->height() - 3) : win.centreOf(title);
    QMenu *menu = win.rightClick(at);
    QVERIFY(menu);
    QCOMPARE(menu->objectName(), QStringLiteral("listMenu"));
    QStringList items;
    QList<bool> on;
    for (QAction *a : menu->actions()) {
        items << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + u'|' + a->text());
        if (!a->isSeparator())
            on << a->isEnabled();
    }
    QCOMPARE(
        items,
        (QStringList{"mnuListApply|壁紙に設定(&W)", "mnuListRep|登録変更(&R)",
                     "mnuListDel|登録抹消(&D)", "-", "mnuListRelink|ファイルの場所を変更(&L)...",
                     "mnuListSearch|フォルダから探す(&F)..."}));
    QCOMPARE(on, enabled);
    // At the mouse, on the title that the press selected.
    QCOMPARE(menu->pos(), win.list()->viewport()->mapToGlobal(at));
    QCOMPARE(win.list()->selectedTitle(), title);
    menu->close();
}

void TestMainWindow::listMenuFromTheKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
}

void TestMainWindow::listMenuFromTheKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Window win;
    QVERIFY(QTest::qWaitForWindowActive(win.w.get()));
    win.select(QStringLiteral("Mixed"));
    win.list()->setFocus();
    QTest::keyClick(win.list(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QCOMPARE(menu, static_cast<QMenu *>(win.w->listMenu()));
    // Under the selected title, where the eye is.
    const QRect row
        = win.list()->visualRect(win.model()->index(win.rowOf(QStringLiteral("Mixed"))));
    QCOMPARE(menu->pos().y(), win.list()->viewport()->mapToGlobal(row.bottomLeft()).y());
    QVERIFY(win.w->listMenu()->action(u"mnuListRelink")->isEnabled());
    // The menu is the keyboard's now: Esc closes it and the list has the keys again.
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCOMPARE(win.list()->selectedTitle(), QStringLiteral("Mixed"));
}

void TestMainWindow::listMenuCommands_data()
{
    QTest::addColumn<QString>("item");
    QTest::newRow("set as wallpaper") << "mnuListApply";
    QTest::newRow("edit") << "mnuListRep";
    QTest::newRow("delete") << "mnuListDel";
}

void TestMainWindow::listMenuCommands()
{
    QFETCH(QString, item);
    Window win;
    QString dialogTitle;
    ModalDriver driver;
    if (item == QLatin1String("mnuListRep")) {
        driver.then([&](QWidget *d) {
            dialogTitle = qobject_cast<ui::EntryDialog *>(d)->titleEdit()->text();
            test::cancelDialog(d);
        });
    }
    win.h.prompts.answers = {desktop::MessageAnswer::Cancel};
    Window::choose(win.rightClick(QStringLiteral("Tile")), qPrintable(item));
    QVERIFY(driver.finished());
    // Each acts on the title the menu was opened on, as its menu-bar twin does.
    if (item == QLatin1String("mnuListApply"))
        QCOMPARE(win.h.setter.calls, QStringList{QStringLiteral("/pics/tile.bmp|tiled")});
    else if (item == QLatin1String("mnuListRep"))
        QCOMPARE(dialogTitle, QStringLiteral("Tile"));
    else
        QCOMPARE(win.h.prompts.messageLines(),
                 QStringList{QStringLiteral("確認|33|Tile を抹消してもよろしいですか？")});
}

void TestMainWindow::relinkOneEntry_data()
{
    QTest::addColumn<QString>("choose"); // relative to the test's folder, or absolute; "" cancel
    QTest::addColumn<QString>("message");
    QTest::newRow("a new file") << "Moved/Tile.BMP"
                                << "";
    QTest::newRow("another entry's file")
        << "/pics/centre.bmp"
        << "登録の中止|16|既に Centre というタイトルで登録されています - /pics/centre.bmp";
    QTest::newRow("its own file") << "/pics/tile.bmp"
                                  << "";
    QTest::newRow("cancelled") << ""
                               << "";
}

void TestMainWindow::relinkOneEntry()
{
    QFETCH(QString, choose);
    QFETCH(QString, message);
    Window win;
    const QByteArray before = readAll(win.h.settingsPath());
    const QString file = choose.startsWith(u'/') ? choose : win.h.dir.filePath(choose);
    if (!choose.isEmpty())
        win.h.prompts.fileToChoose = file;
    Window::choose(win.rightClick(QStringLiteral("Tile")), "mnuListRelink");
    QCOMPARE(win.h.prompts.fileRequests.size(), 1);
    QCOMPARE(win.h.prompts.fileRequests.first().title, QStringLiteral("ファイルの場所を変更"));
    QCOMPARE(win.h.prompts.fileRequests.first().several, false);
    QCOMPARE(win.h.prompts.messageLines(),
             message.isEmpty() ? QStringList() : QStringList{message});
    if (choose.startsWith(u'/') || choose.isEmpty()) {
        QCOMPARE(readAll(win.h.settingsPath()), before);
        return;
    }
    // Only the entry's line changes: the new file as key, lower-cased, and as
    // it is spelt; title, comment and position stay.
    QByteArray expected = before;
    expected.replace("/pics/tile.bmp=Tile,,2\r\n",
                     file.toLower().toUtf8() + "=Tile,,2," + file.toUtf8() + "\r\n");
    QCOMPARE(readAll(win.h.settingsPath()), expected);
    QVERIFY(win.records().contains(file.toLower() + QStringLiteral(",Tile,,2,") + file));
}

namespace {

// A catalogue from the program's Windows days: code page 932, CR LF,
// lower-cased Windows paths. 海 = 8A 43, 夏の写真 = 89 C4 82 CC 8E CA 90 5E,
// 山 = 8E 52. One entry's file (the last line) is here already, and is
// found again by the name of another entry, which must not take it.
const QByteArray kWindowsHead = "[System]\r\nOptionSave=No\r\n[BitMapDB]\r\n";
const QByteArray kUmi = "c:\\windows\\umi.bmp=\x8A\x43,\x89\xC4\x82\xCC\x8E\xCA\x90\x5E,2\r\n";
const QByteArray kYama = "c:\\windows\\yama.bmp=\x8E\x52,,1\r\n";
const QByteArray kKept = "c:\\pics\\sora.bmp=Sora,,0\r\n"
                         "c:\\windows\\gone.bmp=Gone,,1\r\n"
                         "@/new/pics/sora.bmp=Present,,1\r\n";
const QByteArray kWindowsCatalogue = kWindowsHead + kUmi + kYama + kKept;

// The folder the files went to, their names in other letter case; a
// second umi.bmp elsewhere, whose folders fit less.
void makeMovedFiles(MainHarness &h)
{
    for (const char *name :
         {"new/Windows/Umi.BMP", "new/other/umi.bmp", "new/misc/YAMA.bmp", "new/pics/sora.bmp"})
        writeFile(h.dir.filePath(QString::fromLatin1(name)), "BM");
}

} // namespace

void TestMainWindow::relinkWindowsCatalogueFromAFolder()
{
    Window win(kWindowsCatalogue, makeMovedFiles);
    // The marks come from the check that follows the first paint.
    QTRY_VERIFY(win.missing(QStringLiteral("海")));
    QVERIFY(win.missing(QStringLiteral("山")));
    QVERIFY(!win.missing(QStringLiteral("Present")));
    QCOMPARE(win.description(QStringLiteral("海")), QStringLiteral("ファイルが見つかりません"));

    win.h.prompts.folderToChoose = win.h.dir.filePath(QStringLiteral("new"));
    Window::choose(win.rightClick(QStringLiteral("Gone")), "mnuListSearch");
    QCOMPARE(win.h.prompts.folderRequests.size(), 1);
    QCOMPARE(win.h.prompts.folderRequests.first().title, QStringLiteral("フォルダから探す"));
    QCOMPARE(win.h.prompts.folderRequests.first().owner, win.w.get());
    QCOMPARE(
        win.h.prompts.messageLines(),
        QStringList{QStringLiteral(
            "確認|48|2 件のファイルが見つかりました。\r\nまだ見つからないファイルは 2 件です。")});

    // The found lines rewritten: the new file lower-cased as the key, as it
    // is spelt as the fourth field, the rest as it was, in code page 932 and
    // CR LF; every other line byte for byte.
    const QByteArray umi = win.h.dir.filePath(QStringLiteral("new/Windows/Umi.BMP")).toUtf8();
    const QByteArray yama = win.h.dir.filePath(QStringLiteral("new/misc/YAMA.bmp")).toUtf8();
    QCOMPARE(readAll(win.h.settingsPath()),
             kWindowsHead + umi.toLower() + "=\x8A\x43,\x89\xC4\x82\xCC\x8E\xCA\x90\x5E,2," + umi
                 + "\r\n" + yama.toLower() + "=\x8E\x52,,1," + yama + "\r\n" + win.written(kKept));
    QCOMPARE(win.w->entries()->catalogue().entry(*win.model()->entryAt(win.rowOf("海"))).comment,
             QStringLiteral("夏の写真"));
    // The marks follow the files.
    QTRY_VERIFY(!win.missing(QStringLiteral("海")));
    QVERIFY(!win.missing(QStringLiteral("山")));
    QVERIFY(win.missing(QStringLiteral("Sora")));
    QVERIFY(win.missing(QStringLiteral("Gone")));
    QVERIFY(win.description(QStringLiteral("山")).isEmpty());
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestMainWindow::relinkFailedWriteChangesNothing()
{
    Window win(kWindowsCatalogue, [](MainHarness &h) {
        makeMovedFiles(h);
        // The settings file's lock cannot be taken: a folder has its name.
        QDir().mkpath(h.dir.filePath(QStringLiteral("config/zentora/.ZENTORA.INI.lock")));
    });
    QTRY_VERIFY(win.checked());
    const QByteArray before = readAll(win.h.settingsPath());
    const QStringList records = win.records();
    win.h.prompts.folderToChoose = win.h.dir.filePath(QStringLiteral("new"));
    Window::choose(win.rightClick(QStringLiteral("海")), "mnuListSearch");
    // The failure is said, and nothing is counted as found.
    const QStringList messages = win.h.prompts.messageLines();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith(
                 QStringLiteral("エラー|16|設定ファイルに書き込めませんでした。")),
             qPrintable(messages.first()));
    QCOMPARE(readAll(win.h.settingsPath()), before);
    QCOMPARE(win.records(), records);
    // A check of the files asked for now runs after anything the failure
    // set going, and still finds the file missing.
    ui::MissingFilesCheck *check = win.w->marks()->check();
    QSignalSpy checked(check, &ui::MissingFilesCheck::checked);
    check->request();
    QTRY_VERIFY(!checked.isEmpty() && !check->isRunning());
    QVERIFY(win.missing(QStringLiteral("海")));
}

void TestMainWindow::relinkWithNothingMissing()
{
    Window win("[BitMapDB]\r\n@/pics/ask.bmp=Ask,,1\r\n");
    QTRY_VERIFY(win.checked());
    Window::choose(win.rightClick(QStringLiteral("Ask")), "mnuListSearch");
    QVERIFY(win.h.prompts.folderRequests.isEmpty());
    QCOMPARE(win.h.prompts.messageLines(),
             QStringList{QStringLiteral("確認|48|ファイルが見つからない壁紙はありません。")});
}

void TestMainWindow::relinkToAPathShiftJisCannotHold()
{
    // "é" has no code in code page 932: the file becomes UTF-8 once the
    // user agrees, every line with it.
    Window win(kWindowsHead + kUmi + kYama, [](MainHarness &h) {
        writeFile(h.dir.filePath(QStringLiteral("Café/umi.bmp")), "BM");
    });
    QTRY_VERIFY(win.checked());
    win.h.prompts.folderToChoose = win.h.dir.filePath(QStringLiteral("Café"));
    win.h.prompts.answers = {desktop::MessageAnswer::Ok};
    Window::choose(win.rightClick(QStringLiteral("海")), "mnuListSearch");
    const QStringList messages = win.h.prompts.messageLines();
    QCOMPARE(messages.size(), 2);
    QVERIFY(messages.first().startsWith(
        QStringLiteral("確認|289|設定ファイルは Shift_JIS で書かれています")));
    QCOMPARE(
        messages.last(),
        QStringLiteral(
            "確認|48|1 件のファイルが見つかりました。\r\nまだ見つからないファイルは 1 件です。"));
    const QByteArray umi = win.h.dir.filePath(QStringLiteral("Café/umi.bmp")).toUtf8();
    // Converted to UTF-8, with the mark that says so.
    QCOMPARE(readAll(win.h.settingsPath()),
             "\xEF\xBB\xBF" + kWindowsHead + umi.toLower() + "=海,夏の写真,2," + umi + "\r\n"
                 + "c:\\windows\\yama.bmp=山,,1\r\n");
}

void TestMainWindow::registerSeveralFilesInTurn()
{
    Window win(QByteArray{});
    const QString one = win.h.dir.filePath(QStringLiteral("Photos/one.bmp"));
    const QString two = win.h.dir.filePath(QStringLiteral("Photos/two.BMP"));
    QVERIFY(writeFile(one, "BM") && writeFile(two, "BM"));
    win.h.prompts.filesToChoose = {one, two};
    QStringList seen;
    ModalDriver driver;
    driver
        .then([&](QWidget *d) {
            seen << qobject_cast<ui::EntryDialog *>(d)->path();
            test::fillEntryDialog(d, QStringLiteral("One"), {}, 1);
        })
        .then([&](QWidget *d) {
            seen << qobject_cast<ui::EntryDialog *>(d)->path();
            test::cancelDialog(d);
        });
    win.run("mnuDBAdd");
    QVERIFY(driver.finished());
    QVERIFY(win.h.prompts.fileRequests.first().several);
    QCOMPARE(seen, (QStringList{one, two}));
    QCOMPARE(win.titles(), (QStringList{"(壁紙なし)", "One"}));
    // The next dialog opens where the files were chosen.
    win.h.prompts.filesToChoose.clear();
    win.run("mnuDBAdd");
    QCOMPARE(win.h.prompts.fileRequests.last().folder, QFileInfo(one).absolutePath());
}

void TestMainWindow::missingMarksFollowTheFiles()
{
    Window win; // only Ask's file is there
    QTRY_VERIFY(win.checked());
    QVERIFY(win.missing(QStringLiteral("Centre")));
    QVERIFY(win.missing(QStringLiteral("Mixed")));
    QVERIFY(!win.missing(QStringLiteral("Ask")));
    QVERIFY(!win.missing(QStringLiteral("(壁紙なし)")));
    QCOMPARE(win.description(QStringLiteral("Centre")), QStringLiteral("ファイルが見つかりません"));
    QVERIFY(win.description(QStringLiteral("Ask")).isEmpty());

    // Moved away in another program: marked once the window is back.
    const QString ask = win.h.dir.filePath(QStringLiteral("pics/ask.bmp"));
    QVERIFY(QFile::rename(ask, ask + QStringLiteral(".moved")));
    win.leaveAndComeBack();
    QTRY_VERIFY(win.missing(QStringLiteral("Ask")));
    QCOMPARE(win.description(QStringLiteral("Ask")), QStringLiteral("ファイルが見つかりません"));
    QVERIFY(QFile::rename(ask + QStringLiteral(".moved"), ask));
    // Put back and then set as the wallpaper, without leaving the window:
    // the mark goes at once.
    {
        ModalDriver choice;
        choice.then([](QWidget *d) { QTest::keyClick(d, Qt::Key_Return); });
        win.doubleClick(QStringLiteral("Ask"));
        QVERIFY(choice.finished());
    }
    QCOMPARE(win.h.setter.calls.size(), 1);
    // Before any new check of the files has had a chance to come back.
    QVERIFY(!win.missing(QStringLiteral("Ask")));
    QVERIFY(win.missing(QStringLiteral("Centre")));
    // Moved away again: a failed set marks it at once too.
    QVERIFY(QFile::rename(ask, ask + QStringLiteral(".moved")));
    win.doubleClick(QStringLiteral("Ask"));
    QTRY_VERIFY(win.missing(QStringLiteral("Ask")));
    QVERIFY(QFile::rename(ask + QStringLiteral(".moved"), ask));
    win.leaveAndComeBack();
    QTRY_VERIFY(!win.missing(QStringLiteral("Ask")));

    // A new entry is checked too.
    win.h.prompts.fileToChoose = win.h.dir.filePath(QStringLiteral("not-there.bmp"));
    ModalDriver driver;
    driver.then([](QWidget *d) { test::fillEntryDialog(d, QStringLiteral("New"), {}, 1); });
    win.run("mnuDBAdd");
    QVERIFY(driver.finished());
    QTRY_VERIFY(win.missing(QStringLiteral("New")));
}

void TestMainWindow::currentWallpaperMarked()
{
    QString state;
    Window win(kCatalogue, [&](MainHarness &h) {
        state = h.dir.filePath(QStringLiteral("state/zentora/last-wallpaper"));
        writeFile(state, "tiled\n/pics/tile.bmp\n");
        h.ctx.lastWallpaperFile = state;
    });
    // Marked from the start, and nothing selected.
    QVERIFY(win.current(QStringLiteral("Tile")));
    QCOMPARE(win.list()->selectedRow(), -1);
    QTRY_COMPARE(win.description(QStringLiteral("Tile")),
                 QStringLiteral("現在の壁紙、ファイルが見つかりません"));
    QVERIFY(!win.current(QStringLiteral("Centre")));

    win.doubleClick(QStringLiteral("Centre"));
    QVERIFY(win.current(QStringLiteral("Centre")));
    QVERIFY(!win.current(QStringLiteral("Tile")));
    // The mark takes no height of its own: every row as high as the others
    // (the list's height and the saved window size go by whole rows).
    for (const char *title : {"Tile", "Ask", "(壁紙なし)"})
        QCOMPARE(win.list()->sizeHintForRow(win.rowOf(QString::fromUtf8(title))),
                 win.list()->sizeHintForRow(win.rowOf(QStringLiteral("Centre"))));
    // A refused wallpaper moves no mark.
    win.h.setter.succeeds = false;
    win.doubleClick(QStringLiteral("Mixed"));
    QVERIFY(win.current(QStringLiteral("Centre")));
    win.h.setter.succeeds = true;
    win.doubleClick(QStringLiteral("(壁紙なし)"));
    QVERIFY(win.current(QStringLiteral("(壁紙なし)")));
    QCOMPARE(win.description(QStringLiteral("(壁紙なし)")), QStringLiteral("現在の壁紙"));

    // Set meanwhile from the command line: seen when the window is back.
    writeFile(state,
              "centred\n" + QFile::encodeName(win.h.dir.filePath(QStringLiteral("pics/ask.bmp")))
                  + '\n');
    win.leaveAndComeBack();
    QTRY_VERIFY(win.current(QStringLiteral("Ask")));
    QVERIFY(!win.current(QStringLiteral("(壁紙なし)")));
}

void TestMainWindow::saveLocateWritesAtOnce()
{
    Window win; // OptionSave=No: unchecked
    QAction *a = win.w->action(u"mnuSaveLocate");
    QVERIFY(!a->isChecked());
    a->trigger();
    QVERIFY(a->isChecked());
    QCOMPARE(test::systemValue(win.h.settingsPath(), QStringLiteral("OptionSave")),
             std::optional<QString>(QStringLiteral("Yes")));
    a->trigger();
    QCOMPARE(test::systemValue(win.h.settingsPath(), QStringLiteral("OptionSave")),
             std::optional<QString>(QStringLiteral("No")));
    // Only that one line changed.
    QCOMPARE(readAll(win.h.settingsPath()), win.written(kCatalogue));
}

void TestMainWindow::fontDialogAppliesInOrder()
{
    Window win;
    desktop::FontChoice answer;
    answer.faceName = QStringLiteral("IPAGothic");
    answer.size = 20;
    answer.bold = true;
    answer.underline = true;
    answer.colour = 255;
    win.h.prompts.fontAnswer = answer;
    const QFont listFont = win.list()->font();
    const QSize listBefore = win.list()->size();
    win.run("mnuFont");
    // Asked with the list's font and text colour.
    QCOMPARE(win.h.prompts.fontRequests.size(), 1);
    const desktop::FontChoice asked = win.h.prompts.fontRequests.first();
    QCOMPARE(asked.faceName, listFont.family().left(32));
    QCOMPARE(asked.size, qRound(listFont.pointSizeF()));
    QCOMPARE(asked.colour, store::kSysColorWindowText);
    QCOMPARE(win.h.prompts.owners.first(), win.w.get());

    const QFont f = win.list()->font();
    QCOMPARE(f.family(), QStringLiteral("IPAGothic"));
    QCOMPARE(f.pointSize(), 20);
    QVERIFY(f.bold() && f.underline() && !f.italic() && !f.strikeOut());
    QCOMPARE(win.w->appearance().textColour(), 255);
    QCOMPARE(win.list()->palette().color(QPalette::Text), QColor(255, 0, 0));
    // The pop-up takes face and size only.
    QCOMPARE(win.w->popup()->font().family(), QStringLiteral("IPAGothic"));
    QCOMPARE(win.w->popup()->font().pointSize(), 20);
    QVERIFY(!win.w->popup()->font().bold());
    // The window follows the list's new whole-line height.
    QCOMPARE(win.list()->width(), listBefore.width());
    QCOMPARE(win.list()->height(), win.list()->wholeLineHeight(win.list()->height()));
    QCOMPARE(win.w->centralWidget()->height(), win.list()->height());
}

void TestMainWindow::fontDialogCancelledChangesNothing()
{
    Window win;
    const QFont before = win.list()->font();
    const QSize size = win.w->size();
    win.run("mnuFont");
    QCOMPARE(win.h.prompts.fontRequests.size(), 1);
    QCOMPARE(win.list()->font(), before);
    QCOMPARE(win.w->size(), size);
}

void TestMainWindow::backgroundColour()
{
    Window win;
    win.h.prompts.colourAnswer = 0x00FF00; // green in the middle byte
    win.run("mnuBackColor");
    QCOMPARE(win.h.prompts.colourRequests, QList<qint32>{store::kSysColorWindow});
    QCOMPARE(win.w->appearance().backgroundColour(), 0x00FF00);
    QCOMPARE(win.list()->palette().color(QPalette::Base), QColor(0, 255, 0));
    win.h.prompts.colourAnswer.reset();
    win.run("mnuBackColor");
    QCOMPARE(win.w->appearance().backgroundColour(), 0x00FF00);
    QCOMPARE(win.list()->palette().color(QPalette::Base), QColor(0, 255, 0));
}

void TestMainWindow::stayOnTop()
{
    Window win;
    QAction *top = win.w->action(u"mnuWindowTop");
    QVERIFY(!top->isChecked());
    top->trigger();
    QVERIFY(top->isChecked());
    QVERIFY(win.w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(win.w->isVisible());
    top->trigger();
    QVERIFY(!top->isChecked());
    QVERIFY(!win.w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(win.w->isVisible());
}

void TestMainWindow::help()
{
    Window win;
    win.run("mnuAppHelp");
    QPointer<desktop::HelpViewer> viewer = win.w->help()->viewer();
    QVERIFY(viewer && viewer->isVisible());
    QCOMPARE(viewer->browser()->source(), QUrl::fromLocalFile(win.h.helpPath()));
    win.run("mnuHelpUsage");
    QCOMPARE(win.w->help()->viewer(), viewer.data());
    QCOMPARE(viewer->browser()->source(), desktop::HelpBrowser::usageUrl());
    // The help goes with the main window's close.
    QVERIFY(win.w->close());
    QTRY_VERIFY(!viewer);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
