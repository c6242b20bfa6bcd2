// The command-line mode: `zentora FILE.bmp` sets the wallpaper and ends;
// what it says goes to the standard error as well as to the screen, and its
// options are told from file names.

#include "BmpWriter.h"
#include "MainHarness.h"
#include "ProgramEnvironment.h"
#include "app/Arguments.h"
#include "app/CommandLine.h"
#include "app/CommandLineWindows.h"
#include "desktop/wallpaper/QtPictureReader.h"

#include <QProcess>

#include <QLabel>
#include <QRadioButton>
#include <QWidget>

#include <algorithm>

using namespace zentora;
using test::MainHarness;
using test::readAll;
using test::writeFile;

Q_DECLARE_METATYPE(zentora::app::Invocation::Kind)

namespace {

// The command line as the program runs it, with the windows its module hands
// it over recording prompts, and the standard error kept.
struct CommandLine {
    MainHarness h;
    app::CommandLineWindows windows{h.prompts};
    app::CommandLineContext ctx{h.setter};
    QByteArray err;

    CommandLine()
    {
        ctx.settingsFile = app::settingsFileOf(h.ctx.programDir, h.ctx.configHome, h.ctx.home);
        ctx.workingDir = h.ctx.workingDir;
        ctx.screenSeen = [] { return true; };
        ctx.windows = [this] { return app::WindowsOrReason{&windows, QString()}; };
        ctx.printError = [this](const QByteArray &line) { err += line; };
        // The pictures' module is found beside the program, not the test.
        ctx.readOther = &wallpaper::readOtherFormatWithQt;
    }
    int run(const QString &argument) { return app::runCommandLine(ctx, argument); }
    QStringList errLines() const
    {
        return QString::fromLocal8Bit(err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void modes_data();
    void modes();
    void failureIsReported();
    void showsNoWindow();
    void withoutAScreen_data();
    void withoutAScreen();
    void windowsThatCannotComeUp();
    void arguments_data();
    void arguments();
    void programSpeaksToTheTerminal_data();
    void programSpeaksToTheTerminal();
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

    CommandLine cli;
    MainHarness &h = cli.h;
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
    const int exitCode = cli.run(at(argument));
    QCOMPARE(exitCode, message.isEmpty() ? 0 : 1);
    QCOMPARE(shown, dialog >= 0);
    if (shown)
        QCOMPARE(shownTitle, dialogTitle);
    QCOMPARE(h.setter.calls, wallpaper.isEmpty() ? QStringList() : QStringList{at(wallpaper)});
    // The refusal names the file as it was given.
    const QString expected = QStringLiteral("中止|16|拡張子が違います - ") + at(argument);
    QCOMPARE(h.prompts.messageLines(), message.isEmpty() ? QStringList() : QStringList{expected});
    // Whatever is shown is said on the standard error too, and nothing else.
    QCOMPARE(cli.errLines(),
             message.isEmpty() ? QStringList()
                               : QStringList{QStringLiteral("zentora: 中止: 拡張子が違います - ")
                                             + at(argument)});
    QCOMPARE(readAll(h.settingsPath()), settings);
}

void TestCommandLine::failureIsReported()
{
    CommandLine cli;
    MainHarness &h = cli.h;
    h.setter.succeeds = false;
    const QString picture = h.dir.filePath(QStringLiteral("x.bmp"));
    QVERIFY(bmpwriter::write(picture, bmpwriter::encode(bmpwriter::quadrants(4, 4), 24)));
    test::ModalDriver driver;
    driver.then([](QWidget *d) { QTest::keyClick(d, Qt::Key_Return); });
    QCOMPARE(cli.run(picture), 1);
    QCOMPARE(h.prompts.messageLines(),
             QStringList{QStringLiteral("エラー|16|壁紙の変更に失敗しました。\r\n"
                                        "recording: told to refuse")});
    // The same, with its two lines in one, on the standard error.
    QCOMPARE(cli.errLines(),
             QStringList{QStringLiteral(
                 "zentora: エラー: 壁紙の変更に失敗しました。 recording: told to refuse")});
    QVERIFY(!QFile::exists(h.settingsPath()));

    // A file that is no picture fails at once: nothing is asked about it.
    h.prompts.clear();
    cli.err.clear();
    const QString text = h.dir.filePath(QStringLiteral("text.bmp"));
    QVERIFY(writeFile(text, "not a picture\n"));
    QCOMPARE(cli.run(text), 1);
    const QString why = QStringLiteral("画像ファイルではありません - ") + text;
    QCOMPARE(h.prompts.messageLines(),
             QStringList{QStringLiteral("エラー|16|壁紙の変更に失敗しました。\r\n") + why});
    QCOMPARE(cli.errLines(),
             QStringList{QStringLiteral("zentora: エラー: 壁紙の変更に失敗しました。 ") + why});
    QCOMPARE(h.setter.calls.size(), 1);
}

void TestCommandLine::showsNoWindow()
{
    CommandLine cli;
    MainHarness &h = cli.h;
    QVERIFY(writeFile(h.settingsPath(), "[BitMapDB]\n/p/c.bmp=C,,1\n"));
    QCOMPARE(cli.run(QStringLiteral("/p/c.bmp")), 0);
    QCOMPARE(cli.err, QByteArray());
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
    CommandLine cli;
    MainHarness &h = cli.h;
    const QString root = h.dir.path();
    auto at = [&](QString s) { return s.replace(QLatin1Char('@'), root); };
    QVERIFY(writeFile(h.settingsPath(), ("[BitMapDB]\n" + at("@/p/c.bmp=C,,1\n")).toUtf8()));
    QVERIFY(bmpwriter::write(at("@/p/new.bmp"), bmpwriter::encode(bmpwriter::quadrants(4, 4), 24)));
    cli.ctx.screenSeen = [] { return false; };
    bool windowsAsked = false;
    cli.ctx.windows = [&] {
        windowsAsked = true;
        return app::WindowsOrReason{};
    };
    h.setter.succeeds = setterSucceeds;
    QCOMPARE(cli.run(at(argument)), exitCode);
    told.replace(QLatin1Char('%'), root.toLower());
    // The message's line first; a failure's reason may follow.
    const QStringList err = cli.errLines();
    QCOMPARE(err.value(0),
             told.isEmpty() ? QString()
                            : QStringLiteral("zentora: ")
                     + at(told)
                           .replace(QLatin1Char('|'), QStringLiteral(": "))
                           .replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    QVERIFY(!windowsAsked);
    QStringList expected;
    for (const QString &w : wallpaper)
        expected << at(w);
    QCOMPARE(h.setter.calls, expected);
    QVERIFY(h.prompts.messages.isEmpty());
}

void TestCommandLine::windowsThatCannotComeUp()
{
    // The screen answers but the windows' module does not come up: the
    // message is still said, with why no window showed.
    CommandLine cli;
    cli.ctx.windows = [] {
        return app::WindowsOrReason{nullptr, QStringLiteral("the module would not load")};
    };
    QCOMPARE(cli.run(QStringLiteral("picture.gif")), 1);
    QCOMPARE(cli.errLines(),
             (QStringList{QStringLiteral("zentora: 中止: 拡張子が違います - picture.gif"),
                          QStringLiteral("zentora: the module would not load")}));
    QVERIFY(cli.h.prompts.messages.isEmpty());

    const QString unregistered = cli.h.dir.filePath(QStringLiteral("new.bmp"));
    QVERIFY(bmpwriter::write(unregistered, bmpwriter::encode(bmpwriter::quadrants(4, 4), 24)));
    cli.err.clear();
    QCOMPARE(cli.run(unregistered), 1);
    QCOMPARE(cli.errLines(), QStringList{QStringLiteral("zentora: the module would not load")});
    QVERIFY(cli.h.setter.calls.isEmpty());
}

void TestCommandLine::arguments_data()
{
    using Kind = app::Invocation::Kind;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("argument");
    QTest::newRow("none") << QStringList() << Kind::Window << "";
    QTest::newRow("a file") << QStringList{"a.bmp"} << Kind::Picture << "a.bmp";
    QTest::newRow("what follows a file is ignored")
        << QStringList{"a.bmp", "--bogus"} << Kind::Picture << "a.bmp";
    QTest::newRow("an unknown option") << QStringList{"--bogus"} << Kind::BadOption << "--bogus";
    QTest::newRow("an unknown short option")
        << QStringList{"-x", "a.bmp"} << Kind::BadOption << "-x";
    QTest::newRow("a lone dash") << QStringList{"-"} << Kind::BadOption << "-";
    QTest::newRow("-- before a name with a dash")
        << QStringList{"--", "-sea.bmp"} << Kind::Picture << "-sea.bmp";
    QTest::newRow("-- before an option's name")
        << QStringList{"--", "--help"} << Kind::Picture << "--help";
    QTest::newRow("-- alone") << QStringList{"--"} << Kind::Window << "";
    QTest::newRow("an empty argument") << QStringList{""} << Kind::Picture << "";
    QTest::newRow("Qt's option and its value")
        << QStringList{"-platform", "xcb"} << Kind::Window << "";
    QTest::newRow("Qt's options before a file")
        << QStringList{"--style=fusion", "-reverse", "-platform", "offscreen", "a.bmp"}
        << Kind::Picture << "a.bmp";
    QTest::newRow("Qt's option without its value")
        << QStringList{"-platform"} << Kind::Window << "";
    QTest::newRow("help") << QStringList{"--help", "a.bmp"} << Kind::Help << "";
    QTest::newRow("version") << QStringList{"--version"} << Kind::Version << "";
    QTest::newRow("restore") << QStringList{"--restore"} << Kind::Restore << "";
}

void TestCommandLine::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(app::Invocation::Kind, kind);
    QFETCH(QString, argument);
    const app::Invocation invocation = app::parseArguments(arguments);
    QCOMPARE(invocation.kind, kind);
    QCOMPARE(invocation.argument, argument);
}

void TestCommandLine::programSpeaksToTheTerminal_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("firstLine"); // of the standard error
    QTest::addColumn<bool>("usage"); // the usage follows it
    QTest::newRow("not a bitmap") << QStringList{"mountain.png"} << 1
                                  << "zentora: 中止: 拡張子が違います - mountain.png" << false;
    QTest::newRow("an unknown option")
        << QStringList{"--bogus"} << 2 << "zentora: 不明なオプションです: --bogus" << true;
    QTest::newRow("a name with a dash after --")
        << QStringList{"--", "-mountain.png"} << 1
        << "zentora: 中止: 拡張子が違います - -mountain.png" << false;
}

void TestCommandLine::programSpeaksToTheTerminal()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, firstLine);
    QFETCH(bool, usage);
    // The built program with a screen it could open a window on: the
    // offscreen platform's windows would wait forever for a click, so none
    // may come up for any of these.
    QTemporaryDir home;
    QProcessEnvironment env = test::programEnvironment(home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(home.path());
    program.start(QStringLiteral(ZENTORA_BINARY), arguments);
    QVERIFY(program.waitForFinished(15000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    const QStringList err = QString::fromUtf8(program.readAllStandardError())
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(err.value(0), firstLine);
    QCOMPARE(err.value(1).startsWith(QStringLiteral("使い方: zentora")), usage);
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
