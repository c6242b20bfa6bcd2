#include "store/Catalogue.h"
#include "store/Settings.h"

#include "SettingsFileFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zentora::store;

// Screen of 1920 x 1080 pixels, in twips.
constexpr int kScreenW = 1920 * 15;
constexpr int kScreenH = 1080 * 15;

class TestSettings : public QObject, private zentora::storetest::SettingsFileFixture {
    Q_OBJECT

private:
    // As the program reads [System]: with the catalogue, in the same pass.
    StoredSettings loadSettings(const QString &file) const
    {
        return readStoredSettings(Catalogue::open(file).catalogue.systemValues(), kScreenW,
                                  kScreenH);
    }
    ChangeResult saveSettings(const QString &file, const ListSettings &l) const
    {
        return Catalogue::open(file).catalogue.writeSystem(settingsValues(l));
    }

private slots:
    void init() { resetFile(); }
    void noFileGivesDefaults();
    void load_data();
    void load();
    void saveWritesTenKeysInOrder();
    void saveKeepsTheRestAndRoundTrips();
    void saveReportsFailure();
    void formatDecimal_data();
    void formatDecimal();
    void leadingNumber_data();
    void leadingNumber();
};

void TestSettings::noFileGivesDefaults()
{
    const StoredSettings s = loadSettings(m_file);
    QCOMPARE(s.widthTwips, 6000);
    QCOMPARE(s.heightTwips, 3000);
    QVERIFY(s.optionSave);
    QVERIFY(!s.fontName && !s.fontSize && !s.foreColor && !s.backColor);
    QVERIFY(!s.bold && !s.italic && !s.underline && !s.strikethru);
}

// One key of [System] at a time; `check` names the field looked at.
void TestSettings::load_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QVariant>("expected"); // invalid: the optional is empty

    QTest::newRow("width") << QByteArray("Width=7200") << "width" << QVariant(7200);
    QTest::newRow("width not a number") << QByteArray("Width=abc") << "width" << QVariant(0);
    QTest::newRow("width negative") << QByteArray("Width=-5") << "width" << QVariant(6000);
    QTest::newRow("width beyond 20 screens")
        << QByteArray("Width=600000000") << "width" << QVariant(6000);
    QTest::newRow("height") << QByteArray("Height=4500") << "height" << QVariant(4500);
    QTest::newRow("height beyond 20 screens")
        << QByteArray("Height=324001") << "height" << QVariant(3000);
    QTest::newRow("OptionSave NO")
        << QByteArray("OptionSave=NO") << "optionSave" << QVariant(false);
    QTest::newRow("OptionSave no with blanks")
        << QByteArray("OptionSave= no  ") << "optionSave" << QVariant(false);
    QTest::newRow("OptionSave off")
        << QByteArray("OptionSave=off") << "optionSave" << QVariant(true);
    QTest::newRow("OptionSave empty")
        << QByteArray("OptionSave=") << "optionSave" << QVariant(true);
    QTest::newRow("FontName x keeps design")
        << QByteArray("FontName=x") << "fontName" << QVariant();
    QTest::newRow("FontName X is a face")
        << QByteArray("FontName=X") << "fontName" << QVariant("X");
    QTest::newRow("FontName trailing blanks")
        << QByteArray("FontName=IPAGothic  ") << "fontName" << QVariant("IPAGothic");
    QTest::newRow("FontName quoted blanks")
        << QByteArray("FontName=\"MS Gothic  \"") << "fontName" << QVariant("MS Gothic");
    QTest::newRow("FontName cut to 253 characters")
        << "FontName=" + QByteArray(300, 'F') << "fontName" << QVariant(QString(253, u'F'));
    QTest::newRow("FontName empty keeps design")
        << QByteArray("FontName=\"\"") << "fontName" << QVariant();
    QTest::newRow("FontSize fraction") << QByteArray("FontSize=9.75") << "fontSize" << QVariant(9);
    QTest::newRow("FontSize 0") << QByteArray("FontSize=0") << "fontSize" << QVariant();
    QTest::newRow("FontSize negative") << QByteArray("FontSize=-3") << "fontSize" << QVariant();
    QTest::newRow("FontBold -1") << QByteArray("FontBold=-1") << "bold" << QVariant(true);
    QTest::newRow("FontBold 0") << QByteArray("FontBold=0") << "bold" << QVariant(false);
    QTest::newRow("FontItalic any number")
        << QByteArray("FontItalic=2") << "italic" << QVariant(true);
    QTest::newRow("FontUnderline")
        << QByteArray("FontUnderline=-1") << "underline" << QVariant(true);
    QTest::newRow("FontStrikethru")
        << QByteArray("FontStrikethru=-1") << "strikethru" << QVariant(true);
    QTest::newRow("ForeColor red") << QByteArray("ForeColor=255") << "foreColor" << QVariant(255);
    QTest::newRow("ForeColor X keeps design")
        << QByteArray("ForeColor=X") << "foreColor" << QVariant();
    QTest::newRow("ForeColor system colour")
        << QByteArray("ForeColor=-2147483640") << "foreColor" << QVariant(int(kSysColorWindowText));
    QTest::newRow("ForeColor fraction rounds")
        << QByteArray("ForeColor=254.6") << "foreColor" << QVariant(255);
    QTest::newRow("ForeColor half rounds to even")
        << QByteArray("ForeColor=254.5") << "foreColor" << QVariant(254);
    QTest::newRow("ForeColor junk after number")
        << QByteArray("ForeColor=65280abc") << "foreColor" << QVariant(65280);
    QTest::newRow("ForeColor no number is black")
        << QByteArray("ForeColor=red") << "foreColor" << QVariant(0);
    QTest::newRow("ForeColor beyond 32 bits")
        << QByteArray("ForeColor=99999999999") << "foreColor" << QVariant();
    QTest::newRow("ForeColor not a colour")
        << QByteArray("ForeColor=-5") << "foreColor" << QVariant();
    QTest::newRow("BackColor") << QByteArray("BackColor=-2147483643") << "backColor"
                               << QVariant(int(kSysColorWindow));
    QTest::newRow("BackColor x") << QByteArray("BackColor=x") << "backColor" << QVariant();
}

void TestSettings::load()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, check);
    QFETCH(QVariant, expected);
    put("[Other]\r\nWidth=1\r\n[System]\r\n" + line + "\r\n");
    const StoredSettings s = loadSettings(m_file);

    const auto opt = [](const auto &o) { return o ? QVariant(*o) : QVariant(); };
    QVariant actual;
    if (check == u"width")
        actual = s.widthTwips;
    else if (check == u"height")
        actual = s.heightTwips;
    else if (check == u"optionSave")
        actual = s.optionSave;
    else if (check == u"fontName")
        actual = opt(s.fontName);
    else if (check == u"fontSize")
        actual = opt(s.fontSize);
    else if (check == u"bold")
        actual = s.bold;
    else if (check == u"italic")
        actual = s.italic;
    else if (check == u"underline")
        actual = s.underline;
    else if (check == u"strikethru")
        actual = s.strikethru;
    else if (check == u"foreColor")
        actual = opt(s.foreColor);
    else if (check == u"backColor")
        actual = opt(s.backColor);
    QCOMPARE(actual, expected);
}

void TestSettings::saveWritesTenKeysInOrder()
{
    ListSettings l;
    l.widthTwips = 7230;
    l.heightTwips = 3015;
    l.fontName = QStringLiteral("IPAゴシック");
    l.fontSize = 9.75;
    l.bold = true;
    l.foreColor = 255;
    const ChangeResult r = saveSettings(m_file, l);
    QVERIFY2(r, qPrintable(r.reason));
    QCOMPARE(
        QString::fromUtf8(get()),
        QStringLiteral("[System]\nWidth=7230\nHeight=3015\nFontName=IPAゴシック\nFontSize=9.75\n"
                       "FontBold=-1\nFontItalic=0\nFontUnderline=0\nFontStrikethru=0\n"
                       "ForeColor=255\nBackColor=-2147483643\n"));
}

void TestSettings::saveKeepsTheRestAndRoundTrips()
{
    put("; "
        "mine\r\n[System]\r\nOptionSave=No\r\nFontSize=12\r\n\r\n[BitMapDB]\r\nc:\\a.bmp=A,,1\r\n");
    ListSettings l;
    l.fontName = QStringLiteral("Noto Sans CJK JP");
    l.fontSize = 10.5;
    l.italic = l.strikethru = true;
    l.backColor = 0x00FFEEDD;
    QVERIFY(saveSettings(m_file, l));
    QCOMPARE(
        get(),
        QByteArray("; mine\r\n[System]\r\nOptionSave=No\r\nFontSize=10.5\r\nWidth=6000\r\n"
                   "Height=3000\r\nFontName=Noto Sans CJK JP\r\nFontBold=0\r\nFontItalic=-1\r\n"
                   "FontUnderline=0\r\nFontStrikethru=-1\r\nForeColor=-2147483640\r\n"
                   "BackColor=16772829\r\n\r\n[BitMapDB]\r\nc:\\a.bmp=A,,1\r\n"));

    const StoredSettings s = loadSettings(m_file);
    QCOMPARE(s.widthTwips, 6000);
    QVERIFY(!s.optionSave);
    QCOMPARE(s.fontName.value_or(QString()), l.fontName);
    QCOMPARE(s.fontSize.value_or(0), 10);
    QVERIFY(s.italic && s.strikethru && !s.bold && !s.underline);
    QCOMPARE(s.foreColor.value_or(0), kSysColorWindowText);
    QCOMPARE(s.backColor.value_or(0), qint32(0x00FFEEDD));
}

void TestSettings::saveReportsFailure()
{
    put("x");
    const ChangeResult r = saveSettings(m_file + QStringLiteral("/ZENTORA.INI"), ListSettings{});
    QCOMPARE(r.status, ChangeResult::Failed);
    QVERIFY(!r.reason.isEmpty());
}

void TestSettings::formatDecimal_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("fraction") << 9.75 << "9.75";
    QTest::newRow("whole") << 12.0 << "12";
    QTest::newRow("half") << 10.5 << "10.5";
    QTest::newRow("negative") << -1.25 << "-1.25";
    QTest::newRow("zero") << 0.0 << "0";
}

void TestSettings::formatDecimal()
{
    QFETCH(double, value);
    QTEST(zentora::store::formatDecimal(value), "text");
}

void TestSettings::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("blanks and sign") << "  -12.5x" << -12.5;
    QTest::newRow("plus") << "+7" << 7.0;
    QTest::newRow("point first") << ".5" << 0.5;
    QTest::newRow("no exponent") << "1e3" << 1.0;
    QTest::newRow("nothing") << "abc" << 0.0;
    QTest::newRow("sign alone") << "-" << 0.0;
}

void TestSettings::leadingNumber()
{
    QFETCH(QString, text);
    QTEST(parseLeadingNumber(text), "value");
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
