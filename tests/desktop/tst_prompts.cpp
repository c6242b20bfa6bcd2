// The prompts as the user meets them: Qt's real message box, file dialog and
// colour dialog, driven from the outside.

#include "desktop/Colour.h"
#include "desktop/JapaneseQt.h"
#include "desktop/Prompts.h"
#include "store/Settings.h"

#include "ModalDriver.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QTreeView>
#include <QWidget>

using namespace zentora;
using desktop::MessageAnswer;
using desktop::MessageStyle;
using test::ModalDriver;

Q_DECLARE_METATYPE(zentora::desktop::MessageStyle)
Q_DECLARE_METATYPE(zentora::desktop::MessageAnswer)

class TestPrompts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void messageBox_data();
    void messageBox();
    void messageTextIsPlainWithLineBreaks();
    void messageParentIsActiveWindow();
    void colourDialog_data();
    void colourDialog();
    void fileDialog_data();
    void fileDialog();
    void severalFiles_data();
    void severalFiles();
    void folderDialog_data();
    void folderDialog();
    void fileDialogInJapanese_data();
    void fileDialogInJapanese();

private:
    QTranslator m_qtTexts;
    QTemporaryDir m_qtSettings;
};

namespace {
const QString kOk = QStringLiteral("OK");
// The design's half-width spelling, as on every dialog of the program.
const QString kCancel = QStringLiteral("ｷｬﾝｾﾙ");
} // namespace

void TestPrompts::initTestCase()
{
    // What Qt's file dialog keeps of itself goes to the test's own folder,
    // not the user's settings.
    QVERIFY(m_qtSettings.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_qtSettings.path());
    // Qt's own texts in Japanese, as the program has them.
    QVERIFY2(desktop::useJapanese(m_qtTexts),
             "Qt's Japanese translation is not installed (Debian package qt6-translations-l10n)");
}

void TestPrompts::messageBox_data()
{
    QTest::addColumn<MessageStyle>("style");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("press"); // a button's text, or "Esc" / "Enter" / "close"
    QTest::addColumn<MessageAnswer>("answer");

    const auto stop = MessageStyle::StopOk;
    const auto question = MessageStyle::QuestionOkCancel;
    const auto exclamation = MessageStyle::ExclamationOk;
    const int critical = int(QMessageBox::Critical);
    const int warning = int(QMessageBox::Warning);
    const int questionIcon = int(QMessageBox::Question);
    const QStringList okOnly{kOk};
    const QStringList okCancel{kOk, kCancel};
    QTest::newRow("stop, OK clicked") << stop << critical << okOnly << kOk << MessageAnswer::Ok;
    QTest::newRow("stop, Esc gives OK") << stop << critical << okOnly << "Esc" << MessageAnswer::Ok;
    QTest::newRow("exclamation, OK")
        << exclamation << warning << okOnly << kOk << MessageAnswer::Ok;
    QTest::newRow("exclamation, Enter")
        << exclamation << warning << okOnly << "Enter" << MessageAnswer::Ok;
    QTest::newRow("question, OK") << question << questionIcon << okCancel << kOk
                                  << MessageAnswer::Ok;
    QTest::newRow("question, Cancel")
        << question << questionIcon << okCancel << kCancel << MessageAnswer::Cancel;
    QTest::newRow("question, Esc cancels")
        << question << questionIcon << okCancel << "Esc" << MessageAnswer::Cancel;
    QTest::newRow("question, Enter presses OK")
        << question << questionIcon << okCancel << "Enter" << MessageAnswer::Ok;
    QTest::newRow("question, closed by the window manager")
        << question << questionIcon << okCancel << "close" << MessageAnswer::Cancel;
    const auto cancelFirst = MessageStyle::QuestionOkCancelDefaultCancel;
    QTest::newRow("Cancel-default question, Enter presses Cancel")
        << cancelFirst << questionIcon << okCancel << "Enter" << MessageAnswer::Cancel;
    QTest::newRow("Cancel-default question, OK")
        << cancelFirst << questionIcon << okCancel << kOk << MessageAnswer::Ok;
}

void TestPrompts::messageBox()
{
    QFETCH(MessageStyle, style);
    QFETCH(int, icon);
    QFETCH(QStringList, buttons);
    QFETCH(QString, press);
    QFETCH(MessageAnswer, answer);

    desktop::QtPrompts prompts;
    int seenIcon = -1;
    QString seenCaption;
    QStringList seenButtons;
    ModalDriver driver;
    driver.then([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        seenIcon = int(box->icon());
        seenCaption = box->windowTitle();
        QAbstractButton *target = nullptr;
        for (QAbstractButton *b : box->buttons()) {
            seenButtons << b->text();
            if (b->text() == press)
                target = b;
        }
        if (press == QLatin1String("Esc"))
            QTest::keyClick(box, Qt::Key_Escape);
        else if (press == QLatin1String("Enter"))
            QTest::keyClick(box, Qt::Key_Return);
        else if (press == QLatin1String("close"))
            box->close();
        else
            QTest::mouseClick(target, Qt::LeftButton);
    });

    const MessageAnswer got
        = prompts.message(QStringLiteral("本文"), style, QStringLiteral("確認"));
    QVERIFY(driver.finished());
    QCOMPARE(seenIcon, icon);
    QCOMPARE(seenCaption, QStringLiteral("確認"));
    seenButtons.sort();
    buttons.sort();
    QCOMPARE(seenButtons, buttons);
    QCOMPARE(got, answer);
}

void TestPrompts::messageTextIsPlainWithLineBreaks()
{
    desktop::QtPrompts prompts;
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    ModalDriver driver;
    driver.then([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        shown = box->text();
        format = box->textFormat();
        box->close();
    });
    // A dropped name that looks like markup must be shown as it is.
    prompts.message(QStringLiteral("拡張子が違います - <b>x</b>.txt\r\n2行目"),
                    MessageStyle::ExclamationOk, QStringLiteral("確認"));
    QCOMPARE(shown, QStringLiteral("拡張子が違います - <b>x</b>.txt\n2行目"));
    QCOMPARE(format, Qt::PlainText);
}

void TestPrompts::messageParentIsActiveWindow()
{
    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));

    desktop::QtPrompts prompts;
    QWidget *parent = nullptr;
    ModalDriver driver;
    driver.then([&](QWidget *modal) {
        parent = modal->parentWidget();
        modal->close();
    });
    prompts.message(QStringLiteral("x"), MessageStyle::StopOk, QStringLiteral("中止"));
    QCOMPARE(parent, &window);
}

void TestPrompts::colourDialog_data()
{
    QTest::addColumn<qint32>("initial");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<qint32>("expected"); // -1: no answer

    QTest::newRow("plain colour, OK") << qint32(0x0000FF) << true << qint32(0x563412);
    QTest::newRow("system window colour, OK") << store::kSysColorWindow << true << qint32(0x563412);
    QTest::newRow("cancel gives no answer") << qint32(0x00FF00) << false << qint32(-1);
    QTest::newRow("cancel with a system colour") << store::kSysColorWindow << false << qint32(-1);
}

void TestPrompts::colourDialog()
{
    QFETCH(qint32, initial);
    QFETCH(bool, accept);
    QFETCH(qint32, expected);

    desktop::QtPrompts prompts;
    QWidget owner;
    QPalette palette = owner.palette();
    palette.setColor(QPalette::Base, QColor(7, 8, 9));
    owner.setPalette(palette);

    QColor shownFirst;
    QString caption;
    QStringList buttonTexts;
    ModalDriver driver;
    driver.then([&](QWidget *modal) {
        auto *dialog = qobject_cast<QColorDialog *>(modal);
        QVERIFY(dialog);
        shownFirst = dialog->currentColor();
        caption = dialog->windowTitle();
        for (auto *b : dialog->findChildren<QAbstractButton *>())
            buttonTexts << b->text();
        dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });

    const std::optional<qint32> colour = prompts.chooseColour(&owner, initial);
    QCOMPARE(colour.value_or(-1), expected);
    QCOMPARE(shownFirst, desktop::colourFromWin(initial, owner.palette()));
    QCOMPARE(caption, QStringLiteral("色の設定"));
    QVERIFY2(buttonTexts.contains(kCancel) && !buttonTexts.contains(QStringLiteral("キャンセル")),
             qPrintable(buttonTexts.join(u'|')));
}

void TestPrompts::fileDialog_data()
{
    QTest::addColumn<QString>("choose"); // file to pick, "" = cancel
    QTest::newRow("choose a lower-case name") << "b.bmp";
    QTest::newRow("choose a Japanese name") << "海の壁紙.BMP";
    QTest::newRow("cancel") << "";
}

void TestPrompts::fileDialog()
{
    QFETCH(QString, choose);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *name : {"a.BMP", "b.bmp", "Mixed.Bmp", "海の壁紙.BMP", "c.txt"}) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    QString shownDir;
    QString shownTitle;
    QString shownName;
    QStringList buttonTexts;
    QStringList shownFilters;
    QStringList listed;
    ModalDriver driver;
    driver.then([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        shownDir = dialog->directory().absolutePath();
        shownTitle = dialog->windowTitle();
        if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            shownName = name->text();
        for (auto *b : dialog->findChildren<QAbstractButton *>())
            buttonTexts << b->text();
        if (auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"))) {
            for (int i = 0; i < combo->count(); ++i)
                shownFilters << combo->itemText(i);
        }
        if (auto *model = dialog->findChild<QFileSystemModel *>()) {
            const QModelIndex root = model->index(dir.path());
            // The folder is read in the background; the four bitmaps are what it shows.
            const bool loaded = QTest::qWaitFor([&] { return model->rowCount(root) >= 4; }, 5000);
            Q_UNUSED(loaded); // a short listing fails the comparison below
            for (int r = 0; r < model->rowCount(root); ++r) {
                const QModelIndex i = model->index(r, 0, root);
                if (model->flags(i) & Qt::ItemIsEnabled)
                    listed << model->fileName(i);
            }
            listed.sort();
        }
        if (choose.isEmpty()) {
            dialog->reject();
            return;
        }
        // As a user does: type the name, press Enter.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(choose);
        QTest::keyClick(name, Qt::Key_Return);
    });

    desktop::QtPrompts prompts;
    const std::optional<QString> chosen
        = prompts.openFile(nullptr, QStringLiteral("壁紙の登録"),
                           QStringLiteral("壁紙ファイル(*.BMP)|*.BMP|すべてのファイル(*.*)|*.*|"),
                           dir.path(), QStringLiteral("*.BMP"));

    QVERIFY(driver.finished());
    QCOMPARE(shownTitle, QStringLiteral("壁紙の登録"));
    // The name field starts with the design's "*.BMP".
    QCOMPARE(shownName, QStringLiteral("*.BMP"));
    QVERIFY2(buttonTexts.contains(kCancel) && !buttonTexts.contains(QStringLiteral("キャンセル")),
             qPrintable(buttonTexts.join(u'|')));
    QCOMPARE(shownDir, QDir(dir.path()).absolutePath());
    QCOMPARE(shownFilters, (QStringList{"壁紙ファイル(*.BMP)", "すべてのファイル(*.*)"}));
    QCOMPARE(listed, (QStringList{"Mixed.Bmp", "a.BMP", "b.bmp", "海の壁紙.BMP"}));
    if (choose.isEmpty())
        QVERIFY(!chosen);
    else
        QCOMPARE(chosen.value_or(QString()), dir.filePath(choose));
}

void TestPrompts::severalFiles_data()
{
    QTest::addColumn<QString>("typed"); // in the name box; "" = cancel
    QTest::addColumn<QStringList>("chosen");
    QTest::newRow("two files") << "\"b.bmp\" \"海の壁紙.BMP\""
                               << QStringList{"b.bmp", "海の壁紙.BMP"};
    QTest::newRow("one file") << "a.BMP" << QStringList{"a.BMP"};
    QTest::newRow("cancel") << "" << QStringList();
}

void TestPrompts::severalFiles()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, chosen);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *name : {"a.BMP", "b.bmp", "海の壁紙.BMP"}) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QString shownDir;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    ModalDriver driver;
    driver.then([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        shownDir = dialog->directory().absolutePath();
        mode = dialog->fileMode();
        if (typed.isEmpty()) {
            dialog->reject();
            return;
        }
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(typed);
        QTest::keyClick(name, Qt::Key_Return);
    });
    desktop::QtPrompts prompts;
    const QStringList got
        = prompts.openFiles(nullptr, QStringLiteral("壁紙の登録"),
                            QStringLiteral("壁紙ファイル(*.BMP)|*.BMP|すべてのファイル(*.*)|*.*|"),
                            dir.path(), QStringLiteral("*.BMP"));
    QVERIFY(driver.finished());
    QCOMPARE(mode, QFileDialog::ExistingFiles);
    QCOMPARE(shownDir, QDir(dir.path()).absolutePath());
    QStringList expected;
    for (const QString &name : chosen)
        expected << dir.filePath(name);
    QCOMPARE(got, expected);
}

void TestPrompts::folderDialog_data()
{
    QTest::addColumn<QString>("typed"); // in the name box; "" = cancel
    QTest::newRow("a folder below the start") << "古い壁紙";
    QTest::newRow("cancel") << "";
}

void TestPrompts::folderDialog()
{
    QFETCH(QString, typed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("古い壁紙/sub")));
    QFile file(dir.filePath(QStringLiteral("plain.bmp")));
    QVERIFY(file.open(QIODevice::WriteOnly));

    QString shownTitle;
    QString shownDir;
    bool dirsOnly = false;
    QString nameLabel, typeShown;
    ModalDriver driver;
    driver.then([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        shownTitle = dialog->windowTitle();
        shownDir = dialog->directory().absolutePath();
        dirsOnly = dialog->fileMode() == QFileDialog::Directory
            && dialog->testOption(QFileDialog::ShowDirsOnly);
        nameLabel = dialog->labelText(QFileDialog::FileName);
        if (auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
            typeShown = types->currentText();
        if (typed.isEmpty()) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(typed);
        QTest::keyClick(name, Qt::Key_Return);
    });
    desktop::QtPrompts prompts;
    const std::optional<QString> got
        = prompts.chooseFolder(nullptr, QStringLiteral("フォルダから探す"), dir.path());
    QVERIFY(driver.finished());
    QCOMPARE(shownTitle, QStringLiteral("フォルダから探す"));
    QCOMPARE(shownDir, QDir(dir.path()).absolutePath());
    QVERIFY(dirsOnly);
    // A folder, as the program calls it (Qt: "ディレクトリ:", with no access key).
    QCOMPARE(nameLabel, QStringLiteral("フォルダ名(&N):"));
    QCOMPARE(typeShown, QStringLiteral("フォルダ"));
    if (typed.isEmpty())
        QVERIFY(!got);
    else
        QCOMPARE(got.value_or(QString()), dir.filePath(typed));
}

void TestPrompts::fileDialogInJapanese_data()
{
    QTest::addColumn<bool>("folders"); // the folder dialog, else the file dialog
    QTest::newRow("file dialog") << false;
    QTest::newRow("folder dialog") << true;
}

// Whatever LANG says (C.UTF-8 here): the dates, the types and "folder" in
// Japanese, and no column narrower than what it shows.
void TestPrompts::fileDialogInJapanese()
{
    QFETCH(bool, folders);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("古い壁紙")));
    QFile bmp(dir.filePath(QStringLiteral("a.bmp")));
    QVERIFY(bmp.open(QIODevice::WriteOnly));
    bmp.write("BM");
    bmp.close();
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    const auto dateOf = [&](const QString &name) {
        return japanese.toString(QFileInfo(dir.filePath(name)).lastModified(),
                                 QLocale::ShortFormat);
    };

    QStringList rows;
    ModalDriver driver;
    driver.then([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        dialog->setViewMode(QFileDialog::Detail);
        auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(view);
        QAbstractItemModel *model = view->model();
        QTRY_COMPARE(model->rowCount(view->rootIndex()), folders ? 1 : 2);
        for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
            QStringList cells;
            for (int c : {0, 2, 3})
                cells << model->index(r, c, view->rootIndex()).data().toString();
            rows << cells.join(u'|');
        }
        const QAbstractItemView *items = view;
        for (int c = 1; c < 4; ++c)
            QVERIFY2(view->columnWidth(c) >= items->sizeHintForColumn(c),
                     qPrintable(QString::number(c)));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    desktop::QtPrompts prompts;
    if (folders)
        QVERIFY(!prompts.chooseFolder(nullptr, QStringLiteral("フォルダから探す"), dir.path()));
    else
        QVERIFY(!prompts.openFile(nullptr, QStringLiteral("壁紙の登録"),
                                  QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟ(*.BMP)|*.bmp|"), dir.path(),
                                  QStringLiteral("*.BMP")));
    QVERIFY(driver.finished());
    QCOMPARE(rows.value(0),
             QStringLiteral("古い壁紙|フォルダ|") + dateOf(QStringLiteral("古い壁紙")));
    if (folders)
        return;
    const QStringList file = rows.value(1).split(u'|');
    QCOMPARE(file.size(), 3);
    QCOMPARE(file[0], QStringLiteral("a.bmp"));
    // shared-mime-info's Japanese name of the type, not its English one.
    QVERIFY2(file[1].contains(QStringLiteral("画像")) && !file[1].contains(u"image"),
             qPrintable(file[1]));
    QCOMPARE(file[2], dateOf(QStringLiteral("a.bmp")));
}

QTEST_MAIN(TestPrompts)
#include "tst_prompts.moc"
