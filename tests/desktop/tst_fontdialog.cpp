#include "desktop/FontDialog.h"
#include "desktop/FontStyleNames.h"
#include "desktop/JapaneseQt.h"
#include "desktop/Prompts.h"
#include "store/Settings.h"

#include "ModalDriver.h"

#include <QFontDatabase>
#include <QLineEdit>
#include <QListView>
#include <QTranslator>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QTest>

using namespace zentora;
using namespace zentora::desktop;
using zentora::test::ModalDriver;

class TestFontDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void okFillsEveryField();
    void cancelGivesNoChoice_data();
    void cancelGivesNoChoice();
    void showsIncomingRecord_data();
    void showsIncomingRecord();
    void otherColourOpensColourDialog();
    void stylesListedOnce();
    void styleNames_data();
    void styleNames();
    void styleChosenByItsJapaneseName();
    void stylesInWindowsOrder();
    void enterConfirms();

private:
    QTranslator m_qtTexts;
};

namespace {

FontChoice initial()
{
    FontChoice c;
    c.faceName = QStringLiteral("DejaVu Sans");
    c.size = 10;
    c.colour = store::kSysColorWindowText;
    return c;
}

QCheckBox *effectBox(QWidget *dialog, const QString &word)
{
    for (QCheckBox *box : dialog->findChildren<QCheckBox *>()) {
        if (box->text().startsWith(word))
            return box;
    }
    return nullptr;
}

QPushButton *button(FontDialog *dialog, const QString &text)
{
    for (QAbstractButton *b : dialog->buttons()->buttons()) {
        if (b->text() == text)
            return qobject_cast<QPushButton *>(b);
    }
    return nullptr;
}

// The dialog on a face at 12 points, and its style list (the family, style
// and size lists come in this order).
QListView *stylesOf(FontDialog &dialog, const QString &family)
{
    QFont font(family);
    font.setPointSize(12);
    dialog.fontChooser()->setCurrentFont(font);
    return dialog.fontChooser()->findChildren<QListView *>().value(1);
}

// The style names the list shows, in its order.
QStringList shownStyles(const QListView *styles)
{
    QStringList shown;
    for (int r = 0; r < styles->model()->rowCount(); ++r)
        shown << japaneseStyleName(styles->model()->index(r, 0).data().toString());
    return shown;
}

} // namespace

void TestFontDialog::initTestCase()
{
    // Qt's own texts in Japanese, as the program has them.
    QVERIFY2(desktop::useJapanese(m_qtTexts),
             "Qt's Japanese translation is not installed (Debian package qt6-translations-l10n)");
}

void TestFontDialog::okFillsEveryField()
{
    QtPrompts prompts;
    QWidget owner;
    bool driven = false;
    ModalDriver driver;
    driver.then([&](QWidget *modal) {
        auto *dialog = qobject_cast<FontDialog *>(modal);
        QVERIFY(dialog);
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPointSize(14);
        font.setBold(true);
        font.setItalic(true);
        // The face's own name of the style: Qt's dialog finds no style by
        // the Japanese name it would make up for bold italic.
        font.setStyleName(QStringLiteral("Bold Italic"));
        dialog->fontChooser()->setCurrentFont(font);
        QCheckBox *underline = effectBox(dialog, QStringLiteral("下線"));
        QCheckBox *strikeout = effectBox(dialog, QStringLiteral("取り消し線"));
        if (underline && strikeout) {
            QTest::mouseClick(underline, Qt::LeftButton, {}, QPoint(4, underline->height() / 2));
            QTest::mouseClick(strikeout, Qt::LeftButton, {}, QPoint(4, strikeout->height() / 2));
            driven = underline->isChecked() && strikeout->isChecked();
        }
        QComboBox *combo = dialog->colourCombo();
        combo->setCurrentIndex(combo->findText(QStringLiteral("赤")));
        QTest::mouseClick(button(dialog, QStringLiteral("OK")), Qt::LeftButton);
    });

    const std::optional<FontChoice> chosen = prompts.chooseFont(&owner, initial());
    QVERIFY(chosen);
    const FontChoice &choice = *chosen;
    QVERIFY(driven);
    QCOMPARE(choice.faceName, QStringLiteral("DejaVu Serif"));
    QCOMPARE(choice.size, 14);
    QVERIFY(choice.bold);
    QVERIFY(choice.italic);
    QVERIFY(choice.underline);
    QVERIFY(choice.strikeout);
    QCOMPARE(choice.colour, qint32(0x0000FF));
}

void TestFontDialog::cancelGivesNoChoice_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Cancel button") << false;
    QTest::newRow("Esc key") << true;
}

void TestFontDialog::cancelGivesNoChoice()
{
    QFETCH(bool, byEscape);
    QtPrompts prompts;
    ModalDriver driver;
    driver.then([&](QWidget *modal) {
        auto *dialog = qobject_cast<FontDialog *>(modal);
        QVERIFY(dialog);
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPointSize(20);
        font.setBold(true);
        dialog->fontChooser()->setCurrentFont(font);
        dialog->colourCombo()->setCurrentIndex(
            dialog->colourCombo()->findText(QStringLiteral("青")));
        if (byEscape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(button(dialog, QStringLiteral("ｷｬﾝｾﾙ")), Qt::LeftButton);
    });

    FontChoice choice = initial();
    choice.italic = true;
    QVERIFY(!prompts.chooseFont(nullptr, choice));
    QVERIFY(driver.finished());
}

// OK without touching anything gives back what came in, a system colour included.
void TestFontDialog::showsIncomingRecord_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<qint32>("colour");
    QTest::addColumn<QString>("colourText");

    QTest::newRow("system window text")
        << "DejaVu Sans" << 10 << false << false << store::kSysColorWindowText << "システムの色";
    QTest::newRow("classic navy, bold underlined")
        << "DejaVu Serif" << 12 << true << true << qint32(0x800000) << "ネイビー";
    QTest::newRow("custom colour")
        << "DejaVu Sans Mono" << 9 << false << true << qint32(0x123456) << "カスタム";
}

void TestFontDialog::showsIncomingRecord()
{
    QFETCH(QString, face);
    QFETCH(int, size);
    QFETCH(bool, bold);
    QFETCH(bool, underline);
    QFETCH(qint32, colour);
    QFETCH(QString, colourText);

    FontChoice in;
    in.faceName = face;
    in.size = size;
    in.bold = bold;
    in.underline = underline;
    in.colour = colour;

    QtPrompts prompts;
    QString shownColour;
    QFont shownFont;
    ModalDriver driver;
    driver.then([&](QWidget *modal) {
        auto *dialog = qobject_cast<FontDialog *>(modal);
        QVERIFY(dialog);
        shownColour = dialog->colourCombo()->currentText();
        shownFont = dialog->fontChooser()->currentFont();
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    const std::optional<FontChoice> chosen = prompts.chooseFont(nullptr, in);
    QVERIFY(chosen);
    const FontChoice &out = *chosen;
    QCOMPARE(shownColour, colourText);
    QCOMPARE(shownFont.family(), face);
    QCOMPARE(shownFont.pointSize(), size);
    QCOMPARE(shownFont.underline(), underline);
    QCOMPARE(out.faceName, in.faceName);
    QCOMPARE(out.size, in.size);
    QCOMPARE(out.bold, in.bold);
    QCOMPARE(out.italic, in.italic);
    QCOMPARE(out.underline, in.underline);
    QCOMPARE(out.strikeout, in.strikeout);
    QCOMPARE(out.colour, in.colour);
}

void TestFontDialog::otherColourOpensColourDialog()
{
    QtPrompts prompts;
    FontDialog *fontDialog = nullptr;
    QColor offered;
    ModalDriver driver;
    driver.then([&](QWidget *modal) {
        fontDialog = qobject_cast<FontDialog *>(modal);
        QVERIFY(fontDialog);
        QComboBox *combo = fontDialog->colourCombo();
        const int other = combo->findText(QStringLiteral("その他..."));
        combo->setCurrentIndex(other);
        emit combo->activated(other);
    });
    // The colour dialog comes up over the font dialog.
    driver.then([&](QWidget *modal) {
        auto *colours = qobject_cast<QColorDialog *>(modal);
        QVERIFY(colours);
        offered = colours->currentColor();
        colours->setCurrentColor(QColor(0x10, 0x20, 0x30));
        colours->accept();
        QTimer::singleShot(0, fontDialog, [&] {
            QTest::mouseClick(button(fontDialog, QStringLiteral("OK")), Qt::LeftButton);
        });
    });

    FontChoice choice = initial();
    choice.colour = qint32(0x0000FF);
    const std::optional<FontChoice> chosen = prompts.chooseFont(nullptr, choice);
    QVERIFY(chosen);
    QCOMPARE(offered, QColor(255, 0, 0));
    QCOMPARE(chosen->colour, qint32(0x302010));
}

// A face with no italic of its own gets "Italic" and "Oblique" made up for
// it, both called 斜体 in Japanese: the list shows each name once.
void TestFontDialog::stylesListedOnce()
{
    FontDialog dialog(initial());
    // fontconfig's generic names carry made-up styles (標準, 斜体, 斜体).
    for (const QString &family : {QStringLiteral("Sans Serif"), QStringLiteral("Serif"),
                                  QStringLiteral("Monospace"), QStringLiteral("DejaVu Sans")}) {
        QListView *styles = stylesOf(dialog, family);
        QCOMPARE(dialog.fontChooser()->findChildren<QListView *>().size(), 3);
        QVERIFY2(styles, qPrintable(family));
        const QStringList shown = shownStyles(styles);
        QStringList once = shown;
        once.removeDuplicates();
        QCOMPARE(shown, once);
    }
}

void TestFontDialog::styleNames_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("shown");
    // As Qt's translation names the styles it makes up names for.
    for (const char *plain : {"Regular", "Book", "Roman", "Normal"})
        QTest::newRow(plain) << plain << "標準";
    QTest::newRow("Bold") << "Bold"
                          << "太字";
    QTest::newRow("Italic") << "Italic"
                            << "斜体";
    QTest::newRow("Oblique") << "Oblique"
                             << "斜体";
    QTest::newRow("Bold Italic") << "Bold Italic"
                                 << "太字 斜体";
    QTest::newRow("Bold Oblique") << "Bold Oblique"
                                  << "太字 斜体";
    QTest::newRow("BoldItalic, one word") << "BoldItalic"
                                          << "太字 斜体";
    QTest::newRow("Book Oblique: the usual weight unnamed") << "Book Oblique"
                                                            << "斜体";
    QTest::newRow("Regular Italic") << "Regular Italic"
                                    << "斜体";
    QTest::newRow("Light Italic") << "Light Italic"
                                  << "細字 斜体";
    QTest::newRow("ExtraLight") << "ExtraLight"
                                << "極細";
    QTest::newRow("Extra Light") << "Extra Light"
                                 << "極細";
    QTest::newRow("SemiBold") << "SemiBold"
                              << "中太";
    QTest::newRow("Demi Bold") << "Demi Bold"
                               << "中太";
    QTest::newRow("Demi Italic: demi alone a weight") << "Demi Italic"
                                                      << "中太 斜体";
    QTest::newRow("Medium") << "Medium"
                            << "中字";
    QTest::newRow("Black") << "Black"
                           << "超極太";
    QTest::newRow("Thin") << "Thin"
                          << "超極細";
    QTest::newRow("width first") << "Bold Condensed Oblique"
                                 << "長体 太字 斜体";
    QTest::newRow("Condensed alone") << "Condensed"
                                     << "長体";
    QTest::newRow("lower case") << "bold italic"
                                << "太字 斜体";
    // Not ours to name: kept whole, not half translated.
    QTest::newRow("unknown word") << "Poster"
                                  << "Poster";
    QTest::newRow("a known word with an unknown one") << "Bold Poster"
                                                      << "Bold Poster";
    QTest::newRow("Semi Condensed") << "Semi Condensed"
                                    << "Semi Condensed";
    QTest::newRow("two weights") << "Light Bold"
                                 << "Light Bold";
    QTest::newRow("Qt's own Japanese name") << "太字 斜体"
                                            << "太字 斜体";
    QTest::newRow("empty") << ""
                           << "";
}

void TestFontDialog::styleNames()
{
    QFETCH(QString, style);
    QFETCH(QString, shown);
    QCOMPARE(japaneseStyleName(style), shown);
}

// The list shows the Japanese names, and the one chosen by its Japanese
// name is the style the font takes; the box above the list says it too.
void TestFontDialog::styleChosenByItsJapaneseName()
{
    FontDialog dialog(initial());
    QListView *styles = stylesOf(dialog, QStringLiteral("DejaVu Serif"));
    QVERIFY(styles);
    QAbstractItemDelegate *delegate = styles->itemDelegate();
    QModelIndex boldItalic;
    for (int r = 0; r < styles->model()->rowCount(); ++r) {
        const QModelIndex index = styles->model()->index(r, 0);
        const auto *shown = qobject_cast<QStyledItemDelegate *>(delegate);
        QVERIFY(shown);
        if (shown->displayText(index.data(), styles->locale()) == QStringLiteral("太字 斜体"))
            boldItalic = index;
    }
    QVERIFY(boldItalic.isValid());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(styles->viewport(), Qt::LeftButton, {},
                      styles->visualRect(boldItalic).center());
    const FontChoice chosen = dialog.choice();
    QCOMPARE(chosen.faceName, QStringLiteral("DejaVu Serif"));
    QVERIFY(chosen.bold);
    QVERIFY(chosen.italic);
    QLineEdit *box = nullptr;
    for (QLineEdit *edit : dialog.fontChooser()->findChildren<QLineEdit *>()) {
        if (edit->focusProxy() == styles)
            box = edit;
    }
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("太字 斜体"));
}

// fontconfig lists a face's styles in no order; the dialog as Windows does.
void TestFontDialog::stylesInWindowsOrder()
{
    FontDialog dialog(initial());
    QListView *styles = stylesOf(dialog, QStringLiteral("DejaVu Serif"));
    QVERIFY(styles);
    const QStringList shown = shownStyles(styles);
    QCOMPARE(shown.mid(0, 4), (QStringList{"標準", "斜体", "太字", "太字 斜体"}));
    // Narrowed faces after all the others.
    const qsizetype narrow = shown.indexOf(QRegularExpression(QStringLiteral("^長体")));
    for (qsizetype r = narrow; narrow >= 0 && r < shown.size(); ++r)
        QVERIFY2(shown.at(r).startsWith(u"長体"), qPrintable(shown.join(u'|')));
    // The font is still the one the list says.
    QCOMPARE(dialog.choice().faceName, QStringLiteral("DejaVu Serif"));
    QVERIFY(!dialog.choice().bold && !dialog.choice().italic);
}

void TestFontDialog::enterConfirms()
{
    QtPrompts prompts;
    ModalDriver driver;
    driver.then([&](QWidget *modal) {
        auto *dialog = qobject_cast<FontDialog *>(modal);
        QVERIFY(dialog);
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPointSize(20);
        dialog->fontChooser()->setCurrentFont(font);
        // Enter in the size box, where the focus is after typing a size.
        const QList<QLineEdit *> edits = dialog->fontChooser()->findChildren<QLineEdit *>();
        QVERIFY(edits.size() >= 3); // family, style, size, and the sample
        edits.at(2)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(edits.at(2), Qt::Key_Return);
    });
    const std::optional<FontChoice> chosen = prompts.chooseFont(nullptr, initial());
    QVERIFY(driver.finished());
    QVERIFY(chosen);
    QCOMPARE(chosen->faceName, QStringLiteral("DejaVu Serif"));
    QCOMPARE(chosen->size, 20);
}

QTEST_MAIN(TestFontDialog)
#include "tst_fontdialog.moc"
