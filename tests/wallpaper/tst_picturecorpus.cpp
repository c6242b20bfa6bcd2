// Every kind of picture file of the corpus (tests/wallpaper/picture_corpus.py)
// through the one decision the program makes of it, seen where the user sees
// it: the entry dialog's preview, and the screen after the setter (Xvfb's
// root window), the command line and `--restore`. Each is either shown as
// Pillow decodes it, or refused with its reason in all of them alike.
#include "PictureCorpus.h"
#include "RecordingPrompts.h"
#include "XvfbServer.h"

#include "desktop/wallpaper/DesktopWallpaperSetter.h"
#include "desktop/wallpaper/Picture.h"
#include "desktop/wallpaper/QtPictureReader.h"
#include "ui/EntryDialog.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace zentora::wallpaper;
using test::CorpusCase;
namespace zs = zentora::store;

namespace {

// Size of the virtual screen and of the images it is compared with. Corpus pictures have to fit in
// it, since centredOnScreen does not clip.
const QSize kScreen(160, 120);

QImage toImage(const Picture &picture)
{
    QImage image(picture.width(), picture.height(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        picture.readRow(y, 0, picture.width(), reinterpret_cast<quint32 *>(image.scanLine(y)));
    return image;
}

// The corpus states its results as text, so the enum is turned into the same words. A new
// LoadResult needs a case here, or it becomes an empty string that matches no expected result.
QString resultName(LoadResult r)
{
    switch (r) {
    case LoadResult::Ok:
        return QStringLiteral("Ok");
    case LoadResult::Missing:
        return QStringLiteral("Missing");
    case LoadResult::NotAFile:
        return QStringLiteral("NotAFile");
    case LoadResult::Unreadable:
        return QStringLiteral("Unreadable");
    case LoadResult::NotAnImage:
        return QStringLiteral("NotAnImage");
    case LoadResult::Unsupported:
        return QStringLiteral("Unsupported");
    case LoadResult::Broken:
        return QStringLiteral("Broken");
    case LoadResult::Truncated:
        return QStringLiteral("Truncated");
    case LoadResult::TooLarge:
        return QStringLiteral("TooLarge");
    }
    return QString();
}

// The screen with `picture` centred on black, as the root window must show it.
QImage centredOnScreen(const QImage &picture)
{
    // Odd margins are rounded down: a picture 7 x 5 starts at (76, 57) on 160 x 120. A null image
    // has no pixels to copy and gives a black screen, which the tests use as the picture of an
    // empty desktop.
    QImage screen(kScreen, QImage::Format_RGB32);
    screen.fill(Qt::black);
    const int x = (kScreen.width() - picture.width()) / 2;
    const int y = (kScreen.height() - picture.height()) / 2;
    for (int j = 0; j < picture.height(); ++j)
        for (int i = 0; i < picture.width(); ++i)
            screen.setPixel(x + i, y + j, picture.pixel(i, j));
    return screen;
}

// The pattern starts in the top left corner: with a width of 7, column 159 shows column 5 of the
// picture. The picture must not be empty, or the remainder would divide by zero.
QImage tiledOnScreen(const QImage &picture)
{
    QImage screen(kScreen, QImage::Format_RGB32);
    for (int y = 0; y < kScreen.height(); ++y)
        for (int x = 0; x < kScreen.width(); ++x)
            screen.setPixel(x, y, picture.pixel(x % picture.width(), y % picture.height()));
    return screen;
}

} // namespace

Q_DECLARE_METATYPE(CorpusCase)

class TestPictureCorpus : public QObject {
    Q_OBJECT

private:
    // Declared first and so destroyed last, after the server has gone. The paths in cases point
    // into it.
    QTemporaryDir dir;
    // Filled once in initTestCase() and left alone from then on, which keeps the pointers from
    // find() valid.
    QList<CorpusCase> cases;
    std::unique_ptr<XvfbServer> server;
    // Tells a setter which display to paint on and where to keep its state; both are set in
    // initTestCase().
    Environment env;

    // Qt Test calls the _data slots after initTestCase(), so cases is complete here. Passing false
    // would leave out the rows whose path is no regular file: the folder, the pipe and the missing
    // one.
    void addRows(bool withoutFiles = true)
    {
        QTest::addColumn<CorpusCase>("c");
        for (const CorpusCase &c : std::as_const(cases)) {
            if (withoutFiles || QFileInfo(c.path).isFile())
                QTest::newRow(qPrintable(c.name)) << c;
        }
    }

    // Returns a pointer into cases, or nullptr for a name the corpus does not have; callers check
    // it, so a renamed case fails its test instead of passing unnoticed.
    const CorpusCase *find(const QString &name) const
    {
        for (const CorpusCase &c : cases)
            if (c.name == name)
                return &c;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QString error;
        // A failure in this slot ends the run before any row is tried, as the others depend on the
        // files and on the server.
        cases = test::writeCorpus(dir.filePath(QStringLiteral("corpus")), &error);
        QVERIFY2(!cases.isEmpty(), qPrintable(error));
        // What is no file at all, under a picture's name.
        const QString folder = dir.filePath(QStringLiteral("corpus/folder.bmp"));
        QVERIFY(QDir().mkpath(folder));
        // The fields are name, path, expected result, words the reason must contain, expected
        // pixels and tolerance. A refused case has no pixels, so the last two stay empty.
        cases << CorpusCase{QStringLiteral("a folder named .bmp"),
                            folder,
                            QStringLiteral("NotAFile"),
                            QStringLiteral("フォルダ"),
                            {},
                            0};
        const QString fifo = dir.filePath(QStringLiteral("corpus/pipe.bmp"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        cases << CorpusCase{
            QStringLiteral("a named pipe named .bmp"), fifo, QStringLiteral("NotAFile"),
            QStringLiteral("名前付きパイプ"),          {},   0};
        // Nothing is created at this path.
        cases << CorpusCase{QStringLiteral("missing"),
                            dir.filePath(QStringLiteral("gone.bmp")),
                            QStringLiteral("Missing"),
                            QStringLiteral("ファイルが見つかりません"),
                            {},
                            0};

        server = std::make_unique<XvfbServer>(kScreen);
        QVERIFY2(server->isRunning(), qPrintable(server->errorString()));
        // Known once the server runs, so this has to come after the check above.
        env.display = server->display();
        // Keeps what the setters remember inside the temporary folder, away from the state of the
        // user who runs the tests.
        env.xdgStateHome = dir.filePath(QStringLiteral("state"));
    }

    // The decision itself: the pixels, or the refusal and its reason.
    void decodes_data() { addRows(); }
    void decodes()
    {
        QFETCH(CorpusCase, c);
        const LoadedPicture loaded = Picture::load(c.path, 0, &readOtherFormatWithQt);
        QCOMPARE(resultName(loaded.result), c.result);
        if (c.result != QLatin1String("Ok")) {
            QVERIFY2(loaded.reason.contains(c.words), qPrintable(loaded.reason));
            return;
        }
        // mismatch() describes a difference in words; an empty string means the pictures agree
        // within the tolerance.
        const QString wrong = test::mismatch(toImage(loaded.picture), c.expected, c.tolerance);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // The entry dialog shows those very pixels, or the reason instead.
    void preview_data() { addRows(); }
    void preview()
    {
        QFETCH(CorpusCase, c);
        zentora::test::RecordingPrompts prompts;
        zentora::ui::EntryDialog dialog(
            prompts, c.path, {}, [](const QString &) { return false; },
            [](const zentora::store::EntryDraft &) { return true; });
        dialog.show();
        QLabel *box = dialog.previewLabel();
        // Runs the event loop until the box has a picture or a text, as neither need be there when
        // show() returns. If nothing arrives in time the row fails.
        QTRY_VERIFY(!box->pixmap().isNull() || !box->text().isEmpty());
        if (c.result != QLatin1String("Ok")) {
            // A reason must not stand next to a picture left in the box.
            QVERIFY(box->pixmap().isNull());
            QVERIFY2(box->text().contains(c.words), qPrintable(box->text()));
            return;
        }
        // Brought to the format the other comparisons use, so that mismatch() sees pixels of one
        // kind.
        const QImage shown = box->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        const QString wrong = test::mismatch(shown, c.expected, c.tolerance);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // The setter paints the same pixels on the screen, centred on black, or
    // fails with the same reason and leaves the screen alone.
    void setter_data() { addRows(); }
    void setter()
    {
        QFETCH(CorpusCase, c);
        DesktopWallpaperSetter setter(env);
        // The root window outlives a row. Without clearing it, a picture from the row before could
        // pass for this one, and the black screen expected after a refusal would not be there.
        QVERIFY(setter.clear().ok);
        const ApplyResult result = setter.apply(c.path, zs::Placement::Centred);
        if (c.result != QLatin1String("Ok")) {
            QVERIFY(!result.ok);
            QVERIFY2(result.reason.contains(c.words), qPrintable(result.reason));
            // Still the black left by clear(): a refused file must not have changed the screen.
            QCOMPARE(server->grabRoot(), centredOnScreen(QImage()));
            return;
        }
        QVERIFY2(result.ok, qPrintable(result.reason));
        const QString wrong
            = test::mismatch(server->grabRoot(), centredOnScreen(c.expected), c.tolerance);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    void otherFormatsTiled_data()
    {
        QTest::addColumn<QString>("name");
        // These have to be names of corpus cases, letter for letter, because find() looks them up.
        for (const char *name :
             {"PNG", "PNG with alpha", "JPEG rotated by EXIF", "WebP", "GIF first frame", "TIFF"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void otherFormatsTiled()
    {
        QFETCH(QString, name);
        const CorpusCase *c = find(name);
        QVERIFY(c);
        // The setter is a temporary and gone before the screen is read, so the wallpaper has to
        // outlast it. No clear() is needed first, as the tiles cover the whole screen.
        const ApplyResult result = DesktopWallpaperSetter(env).apply(c->path, zs::Placement::Tiled);
        QVERIFY2(result.ok, qPrintable(result.reason));
        const QString wrong
            = test::mismatch(server->grabRoot(), tiledOnScreen(c->expected), c->tolerance);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // The command line and `--restore` read other formats through the
    // pictures' module (they link no Qt Gui), to the same pixels.
    void commandLineAndRestore_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("PNG named .bmp") << "PNG named .bmp";
        QTest::newRow("JPEG named .bmp") << "JPEG named .bmp";
        QTest::newRow("16 bits 5-6-5") << "16 bits 5-6-5";
    }
    void commandLineAndRestore()
    {
        QFETCH(QString, name);
        const CorpusCase *c = find(name);
        QVERIFY(c);
        // A folder per row, so one row's INI does not list the picture of another.
        const QString config = dir.filePath(QStringLiteral("config-") + QTest::currentDataTag());
        QVERIFY(QDir().mkpath(config + QStringLiteral("/zentora")));
        QFile ini(config + QStringLiteral("/zentora/ZENTORA.INI"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[BitMapDB]\n" + c->path.toUtf8() + "=T,,1\n");
        // Writes the buffered text out before the program is started and reads it.
        ini.close();
        // Black screens in between from a setter that keeps its own last
        // wallpaper elsewhere, as a new X session starts with nothing shown.
        Environment other = env;
        // clear() through env itself could replace the wallpaper the program has just remembered,
        // and `--restore` would then have nothing to bring back.
        other.xdgStateHome = dir.filePath(QStringLiteral("state-other"));
        // Also looks at the screen, so a picture found there later must come from the program run
        // in between.
        const auto blank = [&] {
            return DesktopWallpaperSetter(other).clear().ok
                && server->grabRoot() == centredOnScreen(QImage());
        };

        // Starts empty instead of copying the tester's environment, so the program sees the
        // variables set here and no others. Both runs share XDG_STATE_HOME, which is how the
        // second can know what the first has shown.
        QProcessEnvironment e;
        e.insert(QStringLiteral("DISPLAY"), env.display);
        e.insert(QStringLiteral("HOME"), dir.path());
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        e.insert(QStringLiteral("XDG_STATE_HOME"), env.xdgStateHome);
        e.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        e.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        const auto run = [&](const QStringList &arguments) {
            QProcess p;
            p.setProcessEnvironment(e);
            p.start(QStringLiteral(ZENTORA_PROGRAM), arguments);
            // Gives the program 30 seconds. One still running then is killed and waited for, so
            // that no child is left when p is destroyed, and the returned text makes the test
            // fail.
            if (!p.waitForFinished(30000)) {
                p.kill();
                p.waitForFinished();
                return QStringLiteral("did not end");
            }
            return p.exitCode() == 0 ? QString() : QString::fromLocal8Bit(p.readAllStandardError());
        };
        const QImage expected = centredOnScreen(c->expected);
        QVERIFY(blank());
        // First run: the path as sole argument shows the picture and leaves the state that the
        // second run relies on, so the two cannot be swapped.
        QString failed = run({c->path});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QString wrong = test::mismatch(server->grabRoot(), expected, c->tolerance);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

        // Black again, or the picture from the first run would pass for a restored one.
        QVERIFY(blank());
        // No path this time: the picture has to come from what the first run remembered.
        failed = run({QStringLiteral("--restore")});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        wrong = test::mismatch(server->grabRoot(), expected, c->tolerance);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
};

// Starts a QApplication, which the entry dialog and its pixmap in preview() need.
QTEST_MAIN(TestPictureCorpus)
#include "tst_picturecorpus.moc"
