// The command-line mode: `zentora FILE.bmp` sets the wallpaper and ends.

#include "BmpWriter.h"
#include "MainHarness.h"

#include <QLabel>
#include <QRadioButton>
#include <QWidget>

#include <algorithm>

using namespace zentora;
using test::MainHarness;
using test::readAll;
using test::writeFile;

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void modes_data();
    void modes();
    void failureIsReported();
    void showsNoWindow();
    void withoutAScreen_data();
    void withoutAScreen();
};

void TestCommandLine::modes_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("dialog"); // -1 none expected; 0 Esc; 1 Enter; 2 tile
    QTest::addColumn<QString>("wallpaper"); // what the setter was asked ("@" is the temp dir)
    QTest::addColumn<QString>("message"); // "caption|style|text"
    QTest::addColumn<QString>("dialogTitle");

    QTest::newRow("blanks only") << "   " << -1 << ""
                                 << ""
                                 << "";
    QTest::newRow("not a bitmap") << "pics/Picture.GIF" << -1 << ""
                                  << "extension"
                                  << "";
    QTest::newRow("centred, no dialog") << "@/pics/c.bmp" << -1 << "@/pics/c.bmp|centred"
                                        << ""
                                        << "";
    QTest::newRow("tiled, no dialog") << "@/pics/t.bmp" << -1 << "@/pics/t.bmp|tiled"
                                      << ""
                                      << "";
    QTest::newRow("relative path made absolute") << "pics/t.bmp" << -1 << "@/pics/t.bmp|tiled"
                                                 << ""
                                                 << "";
    // Another file than the entry of "@/pics/t.bmp" on a file system that
    // tells letter case apart: not registered, so it is asked for.
    QTest::newRow("capitals: another file, asked for")
        << "@/Pics/T.BMP" << 2 << "@/Pics/T.BMP|tiled"
        << ""
        << "";
    QTest::newRow("path with blanks") << "@/pics/my sea.bmp" << -1 << "@/pics/my sea.bmp|centred"
                                      << ""
                                      << "";
    QTest::newRow("ask, Enter centres") << "@/pics/a.bmp" << 1 << "@/pics/a.bmp|centred"
                                        << ""
                                        << "";
    QTest::newRow("ask, Esc sets nothing") << "@/pics/a.bmp" << 0 << ""
                                           << ""
                                           << "";
    QTest::newRow("unregistered asks, empty title")
        << "@/pics/new.bmp" << 2 << "@/pics/new.bmp|tiled"
        << ""
        << "";
    QTest::newRow("stored digit 8 sets nothing") << "@/pics/odd.bmp" << -1 << ""
                                                 << ""
                                                 << "";
}

void TestCommandLine::modes()
{
    QFETCH(QString, argument);
    QFETCH(int, dialog);
    QFETCH(QString, wallpaper);
    QFETCH(QString, message);
    QFETCH(QString, dialogTitle);

    MainHarness h;
    const QString root = h.dir.path();
    auto at = [&](QString s) { return s.replace(QLatin1Char('@'), root); };
    const QByteArray settings = QByteArray("[BitMapDB]\r\n")
        + at("@/pics/c.bmp=C,,1\r\n@/pics/t.bmp=T,,2\r\n@/pics/a.bmp=A,,0\r\n"
             "@/pics/odd.bmp=O,,8\r\n@/pics/my sea.bmp=Sea,,1\r\n")
              .toUtf8();
    QVERIFY(writeFile(h.settingsPath(), settings));
    // Real pictures: nothing is asked about a file that could not be set.
    for (const char *name : {"c.bmp", "t.bmp", "a.bmp", "odd.bmp", "my sea.bmp", "new.bmp"})
        QVERIFY(bmpwriter::write(root + QStringLiteral("/pics/") + QString::fromLatin1(name),
                                 bmpwriter::encode(bmpwriter::quadrants(4, 4), 24)));
    QVERIFY(bmpwriter::write(root + QStringLiteral("/Pics/T.BMP"),
                             bmpwriter::encode(bmpwriter::quadrants(4, 4), 24)));

    bool shown = false;
    QString shownTitle = QStringLiteral("?");
    test::ModalDriver driver;
    if (dialog >= 0) {
        driver.then([&](QWidget *d) {
            shown = true;
            shownTitle = d->findChild<QLabel *>(QStringLiteral("lblTitle"))->text();
            if (dialog == 0)
                QTest::keyClick(d, Qt::Key_Escape);
            else if (dialog == 1)
                QTest::keyClick(d, Qt::Key_Return);
            else {
                d->findChild<QRadioButton *>(QStringLiteral("optLocate2"))->setChecked(true);
                d->findChild<QAbstractButton *>(QStringLiteral("cmdChange"))->click();
            }
        });
    }
    const int exitCode = app::runCommandLine(h.ctx, at(argument));
    QCOMPARE(exitCode, message.isEmpty() ? 0 : 1);
    QCOMPARE(shown, dialog >= 0);
    if (shown)
        QCOMPARE(shownTitle, dialogTitle);
    QCOMPARE(h.setter.calls, wallpaper.isEmpty() ? QStringList() : QStringList{at(wallpaper)});
    // The refusal names the file as it was given.
    const QString expected = QStringLiteral("中止|16|拡張子が違います - ") + at(argument);
    QCOMPARE(h.prompts.messageLines(), message.isEmpty() ? QStringList() : QStringList{expected});
    QCOMPARE(readAll(h.settingsPath()), settings);
}

void TestCommandLine::failureIsReported()
{
    MainHarness h;
    QStringList reasons;
    h.ctx.printReason = [&](const QString &reason) { reasons << reason; };
    h.setter.succeeds = false;
    const QString picture = h.dir.filePath(QStringLiteral("x.bmp"));
    QVERIFY(bmpwriter::write(picture, bmpwriter::encode(bmpwriter::quadrants(4, 4), 24)));
    test::ModalDriver driver;
    driver.then([](QWidget *d) { QTest::keyClick(d, Qt::Key_Return); });
    QCOMPARE(app::runCommandLine(h.ctx, picture), 1);
    QCOMPARE(h.prompts.messageLines(),
             QStringList{QStringLiteral("エラー|16|壁紙の変更に失敗しました。\r\n"
                                        "recording: told to refuse")});
    QCOMPARE(reasons.size(), 1); // the setter's reason, for the standard error
    QVERIFY(!QFile::exists(h.settingsPath()));

    // A file that is no picture fails at once: nothing is asked about it.
    h.prompts.clear();
    reasons.clear();
    const QString text = h.dir.filePath(QStringLiteral("text.bmp"));
    QVERIFY(writeFile(text, "not a picture\n"));
    QCOMPARE(app::runCommandLine(h.ctx, text), 1);
    const QString why = QStringLiteral("画像ファイルではありません - ") + text;
    QCOMPARE(h.prompts.messageLines(),
             QStringList{QStringLiteral("エラー|16|壁紙の変更に失敗しました。\r\n") + why});
    QCOMPARE(reasons, QStringList{why});
    QCOMPARE(h.setter.calls.size(), 1);
}

void TestCommandLine::showsNoWindow()
{
    MainHarness h;
    QVERIFY(writeFile(h.settingsPath(), "[BitMapDB]\n/p/c.bmp=C,,1\n"));
    QCOMPARE(app::runCommandLine(h.ctx, QStringLiteral("/p/c.bmp")), 0);
    QCOMPARE(h.setter.calls, QStringList{QStringLiteral("/p/c.bmp|centred")});
    const QWidgetList windows = QApplication::topLevelWidgets();
    QVERIFY(
        std::none_of(windows.begin(), windows.end(), [](QWidget *w) { return w->isVisible(); }));
}

// Without a screen, what would be shown goes to the standard error instead,
// and an entry that must be asked for is not set.
void TestCommandLine::withoutAScreen_data()
{
    QTest::addColumn<QString>("argument"); // "@" is the temp dir
    QTest::addColumn<bool>("setterSucceeds");
    QTest::addColumn<QString>("told"); // "caption|text"; "%" is the temp dir in lower case
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("wallpaper");
    QTest::newRow("not a bitmap") << "@/p/Picture.GIF" << true
                                  << "中止|拡張子が違います - @/p/Picture.GIF" << 1
                                  << QStringList();
    QTest::newRow("position to be asked")
        << "@/p/new.bmp" << true
        << "中止|表示位置が登録されていないため、表示方法を選べる画面が必要です。" << 1
        << QStringList();
    QTest::newRow("a missing file fails before anything is asked")
        << "@/p/gone.bmp" << true
        << "エラー|壁紙の変更に失敗しました。\r\nファイルが見つかりません - @/p/gone.bmp" << 1
        << QStringList();
    QTest::newRow("the desktop refuses")
        << "@/p/c.bmp" << false << "エラー|壁紙の変更に失敗しました。\r\nrecording: told to refuse"
        << 1 << QStringList{"@/p/c.bmp|centred"};
    QTest::newRow("set") << "@/p/c.bmp" << true << "" << 0 << QStringList{"@/p/c.bmp|centred"};
}

void TestCommandLine::withoutAScreen()
{
    QFETCH(QString, argument);
    QFETCH(bool, setterSucceeds);
    QFETCH(QString, told);
    QFETCH(int, exitCode);
    QFETCH(QStringList, wallpaper);
    MainHarness h;
    const QString root = h.dir.path();
    auto at = [&](QString s) { return s.replace(QLatin1Char('@'), root); };
    QVERIFY(writeFile(h.settingsPath(), ("[BitMapDB]\n" + at("@/p/c.bmp=C,,1\n")).toUtf8()));
    QVERIFY(bmpwriter::write(at("@/p/new.bmp"), bmpwriter::encode(bmpwriter::quadrants(4, 4), 24)));
    QStringList heard;
    h.ctx.ensureGui = [] { return false; };
    h.ctx.headlessMessage = [&](const QString &text, const QString &caption) {
        heard << caption + QLatin1Char('|') + text;
    };
    h.setter.succeeds = setterSucceeds;
    QCOMPARE(app::runCommandLine(h.ctx, at(argument)), exitCode);
    told.replace(QLatin1Char('%'), root.toLower());
    QCOMPARE(heard, told.isEmpty() ? QStringList() : QStringList{at(told)});
    QStringList expected;
    for (const QString &w : wallpaper)
        expected << at(w);
    QCOMPARE(h.setter.calls, expected);
    QVERIFY(h.prompts.messages.isEmpty());
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
