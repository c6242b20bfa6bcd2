// The entry dialog on its own: what it shows, the checks of what the user
// typed, and what it hands to its caller's save function. Writing the entry
// and keeping the catalogue are the main window's (tst_mainwindow).

#include "DialogChecks.h"
#include "FifoReaderWatch.h"
#include "RecordingPrompts.h"
#include "layout/Twips.h"
#include "ui/EntryDialog.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

#include <sys/stat.h>

using namespace zentora;
using store::EntryDraft;
using store::Placement;
using ui::EntryDialog;

Q_DECLARE_METATYPE(zentora::store::Placement)

namespace {

const QString kEmptyTitle = QStringLiteral("壁紙のタイトルを入力してください。");
const QString kReservedTitle
    = QStringLiteral("指定したタイトルは使用できません。\r\nシステムで予約されています。");
const QString kCommaInTitle = QStringLiteral("タイトルに , は使用できません。");
const QString kCommaInComment = QStringLiteral("コメントに , は使用できません。");
const QString kDuplicateTitle = QStringLiteral(
    "指定したタイトルは、既に別の壁紙で登録されています。\r\n別のタイトルを入力してください。");

const QString kLongPath = QStringLiteral("/home/user/pictures/wallpapers/summer/holidays/"
                                         "by the sea/the second week/the evening/umi.bmp");

// The dialog with recording prompts, the titles other entries have, and a
// save function that records what it is handed and answers as told.
struct Fixture {
    test::RecordingPrompts prompts;
    QSet<QString> takenTitles;
    QStringList titlesAsked; // what the dialog asked about
    QList<EntryDraft> saves; // what it handed over to be written
    QList<bool> saveAnswers; // front first; none: the write succeeds

    std::unique_ptr<EntryDialog> open(const QString &path, const EntryDraft &initial = {})
    {
        return std::make_unique<EntryDialog>(
            prompts, path, initial,
            [this](const QString &title) {
                titlesAsked << title;
                return takenTitles.contains(title);
            },
            [this](const EntryDraft &entry) {
                saves << entry;
                return saveAnswers.isEmpty() ? true : saveAnswers.takeFirst();
            });
    }
};

} // namespace

class TestEntryDialog : public QObject {
    Q_OBJECT
private slots:
    void captionsFitAnyFont_data();
    void captionsFitAnyFont();
    void initTestCase();

    void clientSizeFollowsTheFont_data();
    void clientSizeFollowsTheFont();
    void designState();
    void openedTwiceLooksTheSame();

    void showsTheInitialEntry_data();
    void showsTheInitialEntry();
    void showsTheFittedPath();
    void focusSelectsTheWholeText();

    void saveChecks_data();
    void saveChecks();
    void savesTrimmedTextAndPosition_data();
    void savesTrimmedTextAndPosition();
    void refusedSaveThenCancelHandsNothingOver();
    void failedWriteKeepsTheDialogOpen();

    void enterWalksThroughTheDialog();
    void enterOnAnOptionGoesToSave_data();
    void enterOnAnOptionGoesToSave();
    void cancels_data();
    void cancels();

    void preview_data();
    void preview();
    void previewNeverOpensAFifo();
    void optionsAreOneGroup();

private:
    QTemporaryDir m_imageDir;
};

void TestEntryDialog::initTestCase()
{
    QVERIFY(m_imageDir.isValid());
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(m_imageDir.filePath(QStringLiteral("Umi.BMP")), "BMP"));
    QFile broken(m_imageDir.filePath(QStringLiteral("broken.bmp")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("BM this is not a bitmap");
}

void TestEntryDialog::clientSizeFollowsTheFont_data()
{
    test::addFontSizeRows();
}

void TestEntryDialog::clientSizeFollowsTheFont()
{
    QFETCH(int, pointSize);
    test::ApplicationFont font(pointSize);
    const layout::LayoutDeltas d = test::applicationFontDeltas();
    Fixture fx;
    auto dialog = fx.open(QStringLiteral("/pics/new.bmp"));
    QVERIFY(test::followsTheFont(dialog.get(), QSize(6735, 3450), d));
    // The text boxes take the line height, not their design height plus the
    // delta, and the frame Qt draws around it: the text never touches it.
    for (QLineEdit *edit : {dialog->titleEdit(), dialog->commentEdit()}) {
        const int frame = edit->minimumSizeHint().height() - edit->fontMetrics().height();
        QCOMPARE(edit->height(), layout::twipsToPixels(d.lineHeight) + frame);
        QVERIFY(edit->height() >= edit->minimumSizeHint().height());
    }
    QCOMPARE(layout::geometryTwips(dialog->titleEdit()).top, 660 + d.height);
    QVERIFY(test::showActive(dialog.get()));
    QVERIFY(test::isCentred(dialog.get()));
}

void TestEntryDialog::designState()
{
    Fixture fx;
    auto dialog = fx.open(QStringLiteral("/pics/new.bmp"));
    QVERIFY(test::hasFixedCaptionOnlyFrame(dialog.get()));
    QCOMPARE(dialog->objectName(), QStringLiteral("frmAddDB"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("壁紙データベース"));
    QCOMPARE(dialog->titleEdit()->objectName(), QStringLiteral("txtTitle"));
    QCOMPARE(dialog->titleEdit()->accessibleName(), QStringLiteral("ﾀｲﾄﾙ"));
    QCOMPARE(dialog->commentEdit()->accessibleName(), QStringLiteral("ｺﾒﾝﾄ"));

    QVERIFY(test::showActive(dialog.get()));
    QCOMPARE(test::tabChain(dialog.get(), dialog->titleEdit()),
             (QStringList{"txtTitle", "txtComment", "optLocate1", "optLocate2", "optLocate0",
                          "cmdSave", "cmdCancel"}));
    QCOMPARE(QApplication::focusWidget(), dialog->titleEdit());
    // No default button, before or after the buttons had the focus.
    QVERIFY(!dialog->saveButton()->isDefault() && !dialog->cancelButton()->isDefault());
    dialog->saveButton()->setFocus(Qt::TabFocusReason);
    dialog->commentEdit()->setFocus(Qt::TabFocusReason);
    QVERIFY(!dialog->saveButton()->isDefault() && !dialog->cancelButton()->isDefault());
    test::keyToFocus(dialog.get(), Qt::Key_Return);
    QVERIFY(dialog->isVisible());
    QVERIFY(fx.prompts.messages.isEmpty());
}

void TestEntryDialog::openedTwiceLooksTheSame()
{
    test::ApplicationFont font(13);
    Fixture fx;
    const EntryDraft stored{QStringLiteral("海"), QStringLiteral("夏の写真"), Placement::Tiled};
    QStringList first;
    {
        auto dialog = fx.open(QStringLiteral("/pics/umi.bmp"), stored);
        QVERIFY(test::showActive(dialog.get()));
        first = test::snapshot(dialog.get());
        test::keyToFocus(dialog.get(), Qt::Key_Escape);
    }
    auto again = fx.open(QStringLiteral("/pics/umi.bmp"), stored);
    QVERIFY(test::showActive(again.get()));
    QCOMPARE(test::snapshot(again.get()), first);
}

void TestEntryDialog::showsTheInitialEntry_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<Placement>("placement");
    QTest::newRow("new file") << ""
                              << "" << Placement::AskEachTime;
    QTest::newRow("stored entry") << "海"
                                  << "夏の写真" << Placement::Tiled;
    QTest::newRow("stored without comment") << "山"
                                            << "" << Placement::Centred;
}

void TestEntryDialog::showsTheInitialEntry()
{
    QFETCH(QString, title);
    QFETCH(QString, comment);
    QFETCH(Placement, placement);
    Fixture fx;
    auto dialog = fx.open(QStringLiteral("/pics/umi.bmp"), {title, comment, placement});
    QCOMPARE(dialog->titleEdit()->text(), title);
    QCOMPARE(dialog->commentEdit()->text(), comment);
    for (const Placement p : {Placement::AskEachTime, Placement::Centred, Placement::Tiled})
        QCOMPARE(dialog->placementButton(p)->isChecked(), p == placement);
    QCOMPARE(dialog->placementButton(Placement::Tiled)->objectName(), QStringLiteral("optLocate2"));
}

void TestEntryDialog::showsTheFittedPath()
{
    Fixture fx;
    auto shortOne = fx.open(QStringLiteral("/pics/umi.bmp"));
    QCOMPARE(shortOne->fileNameLabel()->text(), QStringLiteral("/pics/umi.bmp"));
    QCOMPARE(shortOne->path(), QStringLiteral("/pics/umi.bmp"));
    auto longOne = fx.open(kLongPath);
    QCOMPARE(longOne->fileNameLabel()->text(), QStringLiteral("/.../umi.bmp"));
    QCOMPARE(longOne->path(), kLongPath);
    auto capitals = fx.open(QStringLiteral("/Pics/Umi.BMP"));
    QCOMPARE(capitals->fileNameLabel()->text(), QStringLiteral("/Pics/Umi.BMP"));
    // Measured in the dialog's own font: in a very large one, even a short path
    // does not fit.
    test::ApplicationFont font(48);
    auto large = fx.open(QStringLiteral("/pics/wallpapers/umi.bmp"));
    QCOMPARE(large->fileNameLabel()->text(), QStringLiteral("/.../umi.bmp"));
}

void TestEntryDialog::focusSelectsTheWholeText()
{
    Fixture fx;
    auto dialog = fx.open(QStringLiteral("/pics/umi.bmp"),
                          {QStringLiteral("海"), QStringLiteral("夏の写真"), Placement::Tiled});
    QVERIFY(test::showActive(dialog.get()));
    QCOMPARE(dialog->titleEdit()->selectedText(), QStringLiteral("海"));
    // By mouse-free means other than Tab as well: an access key, and code.
    dialog->commentEdit()->setFocus(Qt::OtherFocusReason);
    QCOMPARE(dialog->commentEdit()->selectedText(), QStringLiteral("夏の写真"));
    dialog->titleEdit()->deselect();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::AltModifier);
    if (QApplication::focusWidget() != dialog->titleEdit()) // T is shared with optLocate2
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), dialog->titleEdit());
    QCOMPARE(dialog->titleEdit()->selectedText(), QStringLiteral("海"));
}

void TestEntryDialog::saveChecks_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QStringList>("taken"); // titles other entries have
    QTest::addColumn<QString>("message"); // empty: saved
    QTest::addColumn<QString>("focus");

    const QStringList others{QStringLiteral("海"), QStringLiteral("Sea")};
    QTest::newRow("empty title") << ""
                                 << "c" << others << kEmptyTitle << "txtTitle";
    QTest::newRow("title of blanks") << "   "
                                     << "c" << others << kEmptyTitle << "txtTitle";
    QTest::newRow("no-wallpaper title") << "(壁紙なし)"
                                        << "" << others << kReservedTitle << "txtTitle";
    QTest::newRow("no-wallpaper title, trailing blanks")
        << "(壁紙なし)  "
        << "" << others << kReservedTitle << "txtTitle";
    QTest::newRow("no-wallpaper title, leading blank") << " (壁紙なし)"
                                                       << "" << others << ""
                                                       << "";
    QTest::newRow("comma in title") << "a,b"
                                    << "c" << others << kCommaInTitle << "txtTitle";
    QTest::newRow("commas in both: title first") << "a,b"
                                                 << "c,d" << others << kCommaInTitle << "txtTitle";
    QTest::newRow("comma in comment") << "a"
                                      << "c,d" << others << kCommaInComment << "txtComment";
    QTest::newRow("blank title before comma in comment")
        << " "
        << "c,d" << others << kEmptyTitle << "txtTitle";
    QTest::newRow("title of another entry") << "海"
                                            << "" << others << kDuplicateTitle << "txtTitle";
    QTest::newRow("another entry's title, trailing blank")
        << "海 "
        << "" << others << kDuplicateTitle << "txtTitle";
    QTest::newRow("comma in comment before duplicate title")
        << "海"
        << "c,d" << others << kCommaInComment << "txtComment";
    QTest::newRow("title no other entry has") << "渚"
                                              << "新しい説明" << others << ""
                                              << "";
}

void TestEntryDialog::saveChecks()
{
    QFETCH(QString, title);
    QFETCH(QString, comment);
    QFETCH(QStringList, taken);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    Fixture fx;
    fx.takenTitles = QSet<QString>(taken.begin(), taken.end());
    auto dialog = fx.open(QStringLiteral("/pics/new.bmp"));
    QVERIFY(test::showActive(dialog.get()));
    dialog->titleEdit()->setText(title);
    dialog->commentEdit()->setText(comment);
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);

    if (message.isEmpty()) {
        QVERIFY(fx.prompts.messages.isEmpty());
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(fx.saves.size(), 1);
        QCOMPARE(fx.saves.first().title, dialog->title());
        QCOMPARE(fx.titlesAsked, QStringList{dialog->title()});
        return;
    }
    QCOMPARE(fx.prompts.messageLines(), QStringList{QStringLiteral("確認|48|") + message});
    QVERIFY(dialog->isVisible());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QCOMPARE(field->selectedText(), field->text());
    QVERIFY(fx.saves.isEmpty());
}

void TestEntryDialog::savesTrimmedTextAndPosition_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<Placement>("placement");
    QTest::addColumn<QString>("savedTitle");
    QTest::addColumn<QString>("savedComment");
    QTest::newRow("ask each time") << "渚"
                                   << "朝" << Placement::AskEachTime << "渚"
                                   << "朝";
    QTest::newRow("centre") << "渚"
                            << "" << Placement::Centred << "渚"
                            << "";
    QTest::newRow("tile") << "渚"
                          << "朝" << Placement::Tiled << "渚"
                          << "朝";
    QTest::newRow("trailing blanks go, leading stay") << "  渚  "
                                                      << " 朝  " << Placement::Centred << "  渚"
                                                      << " 朝";
    QTest::newRow("comment of blanks saved empty") << "渚"
                                                   << "    " << Placement::Tiled << "渚"
                                                   << "";
    QTest::newRow("ideographic space is text") << "渚　"
                                               << "　" << Placement::AskEachTime << "渚　"
                                               << "　";
    QTest::newRow("pasted line breaks become blanks")
        << "渚\r\n朝"
        << "一行目\n二行目\t" << Placement::Centred << "渚  朝"
        << "一行目 二行目";
}

void TestEntryDialog::savesTrimmedTextAndPosition()
{
    QFETCH(QString, title);
    QFETCH(QString, comment);
    QFETCH(Placement, placement);
    QFETCH(QString, savedTitle);
    QFETCH(QString, savedComment);

    Fixture fx;
    auto dialog = fx.open(QStringLiteral("/pics/Nagisa.bmp"));
    QVERIFY(test::showActive(dialog.get()));
    dialog->titleEdit()->setText(title);
    dialog->commentEdit()->setText(comment);
    QTest::mouseClick(dialog->placementButton(placement), Qt::LeftButton);
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);

    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(fx.saves.size(), 1);
    const EntryDraft &saved = fx.saves.first();
    QCOMPARE(saved.title, savedTitle);
    QCOMPARE(saved.comment, savedComment);
    QCOMPARE(saved.placement, placement);
    QCOMPARE(dialog->title(), savedTitle);
    QCOMPARE(dialog->comment(), savedComment);
    QCOMPARE(dialog->placement(), placement);
}

void TestEntryDialog::refusedSaveThenCancelHandsNothingOver()
{
    Fixture fx;
    auto dialog = fx.open(QStringLiteral("/pics/new.bmp"));
    QVERIFY(test::showActive(dialog.get()));
    dialog->titleEdit()->setText(QStringLiteral("(壁紙なし) "));
    dialog->commentEdit()->setText(QStringLiteral("説明 "));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    dialog->titleEdit()->setText(QStringLiteral("題"));
    dialog->commentEdit()->setText(QStringLiteral("a,b"));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    QCOMPARE(fx.prompts.messages.size(), 2);

    test::keyToFocus(dialog.get(), Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QVERIFY(fx.saves.isEmpty());
    // Nothing of the refused attempts is given out as saved.
    QVERIFY(dialog->title().isEmpty() && dialog->comment().isEmpty());
}

void TestEntryDialog::failedWriteKeepsTheDialogOpen()
{
    Fixture fx;
    fx.saveAnswers = {false};
    auto dialog = fx.open(QStringLiteral("/pics/new.bmp"));
    QVERIFY(test::showActive(dialog.get()));
    dialog->titleEdit()->setText(QStringLiteral("渚"));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);

    // The write failed: the user may retry or cancel.
    QVERIFY(dialog->isVisible());
    QCOMPARE(fx.saves.size(), 1);
    QVERIFY(dialog->title().isEmpty());

    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(fx.saves.size(), 2);
    QCOMPARE(dialog->title(), QStringLiteral("渚"));
}

void TestEntryDialog::enterWalksThroughTheDialog()
{
    Fixture fx;
    auto dialog = fx.open(QStringLiteral("/pics/new.bmp"));
    QVERIFY(test::showActive(dialog.get()));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("nagisa"));
    test::keyToFocus(dialog.get(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), dialog->commentEdit());
    QCOMPARE(dialog->titleEdit()->text(), QStringLiteral("nagisa")); // nothing inserted
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("morning"));
    test::keyToFocus(dialog.get(), Qt::Key_Enter); // keypad Enter too
    QCOMPARE(QApplication::focusWidget(), dialog->saveButton());
    QVERIFY(dialog->isVisible());
    test::keyToFocus(dialog.get(), Qt::Key_Return);

    QVERIFY(!dialog->isVisible());
    QCOMPARE(fx.saves.size(), 1);
    QCOMPARE(fx.saves.first().title, QStringLiteral("nagisa"));
    QCOMPARE(fx.saves.first().comment, QStringLiteral("morning"));
    QCOMPARE(fx.saves.first().placement, Placement::AskEachTime);
}

void TestEntryDialog::enterOnAnOptionGoesToSave_data()
{
    QTest::addColumn<Placement>("option");
    QTest::newRow("optLocate0") << Placement::AskEachTime;
    QTest::newRow("optLocate1") << Placement::Centred;
    QTest::newRow("optLocate2") << Placement::Tiled;
}

void TestEntryDialog::enterOnAnOptionGoesToSave()
{
    QFETCH(Placement, option);
    Fixture fx;
    auto dialog = fx.open(QStringLiteral("/pics/umi.bmp"),
                          {QStringLiteral("海"), QStringLiteral("夏の写真"), Placement::Tiled});
    QVERIFY(test::showActive(dialog.get()));
    dialog->placementButton(option)->setFocus(Qt::TabFocusReason);
    test::keyToFocus(dialog.get(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), dialog->saveButton());
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->placementButton(Placement::Tiled)->isChecked()); // untouched
    QVERIFY(fx.prompts.messages.isEmpty());
    QVERIFY(fx.saves.isEmpty());
}

enum class Cancel { Esc, ClickCancel, EnterOnCancel, CloseRequest };
Q_DECLARE_METATYPE(Cancel)

void TestEntryDialog::cancels_data()
{
    QTest::addColumn<Cancel>("how");
    QTest::newRow("Esc") << Cancel::Esc;
    QTest::newRow("click cmdCancel") << Cancel::ClickCancel;
    QTest::newRow("Enter on focused cmdCancel") << Cancel::EnterOnCancel;
    QTest::newRow("window-manager close") << Cancel::CloseRequest;
}

void TestEntryDialog::cancels()
{
    QFETCH(Cancel, how);
    Fixture fx;
    auto dialog = fx.open(QStringLiteral("/pics/umi.bmp"),
                          {QStringLiteral("海"), QStringLiteral("夏の写真"), Placement::Tiled});
    QVERIFY(test::showActive(dialog.get()));
    dialog->titleEdit()->setText(QStringLiteral("変えたが取り消す"));
    switch (how) {
    case Cancel::Esc:
        test::keyToFocus(dialog.get(), Qt::Key_Escape);
        break;
    case Cancel::ClickCancel:
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        break;
    case Cancel::EnterOnCancel:
        dialog->cancelButton()->setFocus(Qt::TabFocusReason);
        test::keyToFocus(dialog.get(), Qt::Key_Return);
        break;
    case Cancel::CloseRequest:
        QVERIFY(dialog->close());
        break;
    }
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QVERIFY(fx.saves.isEmpty());
}

void TestEntryDialog::preview_data()
{
    QTest::addColumn<QString>("name"); // in the image folder
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("says"); // in the box, when nothing is shown
    QTest::newRow("readable bitmap") << "Umi.BMP" << true << "";
    QTest::newRow("the path in other letter case")
        << "umi.bmp" << false << "ファイルが見つかりません";
    QTest::newRow("not a bitmap") << "broken.bmp" << false << "画像のデータが途中で切れています";
    QTest::newRow("missing file") << "gone.bmp" << false << "ファイルが見つかりません";
}

void TestEntryDialog::preview()
{
    QFETCH(QString, name);
    QFETCH(bool, shown);
    Fixture fx;
    auto dialog = fx.open(m_imageDir.filePath(name));
    QLabel *image = dialog->previewLabel();
    QCOMPARE(image->objectName(), QStringLiteral("imgBMP"));
    QVERIFY(image->hasScaledContents());
    // Read once the dialog is up, not before.
    QVERIFY(image->pixmap().isNull());
    QVERIFY(test::showActive(dialog.get()));
    if (shown)
        QTRY_VERIFY(!image->pixmap().isNull());
    else
        QTRY_VERIFY(!image->text().isEmpty());
    QCOMPARE(!image->pixmap().isNull(), shown);
    QTEST(image->text(), "says");

    // Usable either way.
    dialog->titleEdit()->setText(QStringLiteral("絵"));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
}

void TestEntryDialog::previewNeverOpensAFifo()
{
    // A named pipe with a picture's name: opening it to read would wait for
    // a writer. The dialog is shown, so that its preview is read.
    const QString fifo = m_imageDir.filePath(QStringLiteral("pipe.bmp"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    test::FifoReaderWatch watch(fifo);
    Fixture fx;
    auto dialog = fx.open(fifo);
    QVERIFY(test::showActive(dialog.get()));
    QLabel *image = dialog->previewLabel();
    QTRY_VERIFY(!image->text().isEmpty());
    QVERIFY2(!watch.readerWasFreed(), "the preview waited for a writer");
    QVERIFY(image->pixmap().isNull());
    QCOMPARE(image->text(),
             QStringLiteral("通常のファイルではありません（名前付きパイプかデバイスです）"));
}

void TestEntryDialog::optionsAreOneGroup()
{
    Fixture fx;
    auto dialog = fx.open(QStringLiteral("/pics/new.bmp"));
    QVERIFY(test::showActive(dialog.get()));
    QRadioButton *ask = dialog->placementButton(Placement::AskEachTime);
    QRadioButton *centre = dialog->placementButton(Placement::Centred);
    QRadioButton *tile = dialog->placementButton(Placement::Tiled);
    // Tab from the comment reaches the selected option, not the first in tab order.
    dialog->commentEdit()->setFocus(Qt::TabFocusReason);
    test::keyToFocus(dialog.get(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), ask);
    // The arrow keys move the selection with the focus, top to bottom and back.
    test::keyToFocus(dialog.get(), Qt::Key_Down);
    QVERIFY(centre->isChecked());
    QCOMPARE(QApplication::focusWidget(), centre);
    test::keyToFocus(dialog.get(), Qt::Key_Right);
    QVERIFY(tile->isChecked());
    QCOMPARE(QApplication::focusWidget(), tile);
    test::keyToFocus(dialog.get(), Qt::Key_Up);
    QVERIFY(centre->isChecked() && !tile->isChecked() && !ask->isChecked());
    // One Tab stop for the group: on to the save button, and back to the selection.
    test::keyToFocus(dialog.get(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dialog->saveButton());
    test::keyToFocus(dialog.get(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), centre);
    test::keyToFocus(dialog.get(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), dialog->commentEdit());
    // The choice is what is saved.
    dialog->titleEdit()->setText(QStringLiteral("絵"));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    QCOMPARE(fx.saves.value(0).placement, Placement::Centred);
}

void TestEntryDialog::captionsFitAnyFont_data()
{
    test::addDesktopFontRows();
}

void TestEntryDialog::captionsFitAnyFont()
{
    QFETCH(QString, family);
    QFETCH(int, pointSize);
    test::DesktopFont font(family, pointSize);
    Fixture fx;
    auto dialog = fx.open(QStringLiteral("/pics/new.bmp"));
    QWidget *w = dialog.get();
    const QStringList problems = test::captionProblems(w);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    QVERIFY(test::showActive(static_cast<QDialog *>(w)));
    QVERIFY(test::isCentred(w));
}

QTEST_MAIN(TestEntryDialog)
#include "tst_entrydialog.moc"
