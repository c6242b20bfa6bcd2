// Makes the README's pictures: the main window over a small sample catalogue,
// the same with a title's comment up, the entry dialog for a sample bitmap,
// the choice dialog and the About box, and a catalogue brought over from
// Windows before and after its files were found in a folder, each grabbed
// from the real widgets on the X server in $DISPLAY (scripts/screenshots.sh
// starts an Xvfb, and runs this again with QT_SCALE_FACTOR=2).
//
//   zentora_screenshots OUTPUT_FOLDER [SUFFIX]
//
// Writes main-window, comment-popup, entry-dialog, change-dialog, about-box,
// relink-before and relink-after, each NAME + SUFFIX + ".png"; exit code 0 on
// success.

#include "app/Startup.h"
#include "desktop/MessageBoxStyle.h"
#include "desktop/Prompts.h"
#include "desktop/wallpaper/DesktopWallpaperSetter.h"
#include "desktop/wallpaper/LastWallpaper.h"
#include "store/EntryLine.h"
#include "ui/AboutDialog.h"
#include "ui/EntryCommands.h"
#include "ui/EntryDialog.h"
#include "ui/ListMenu.h"
#include "ui/MainWindow.h"
#include "ui/PlacementDialog.h"
#include "ui/ProgramIcon.h"
#include "ui/TitleList.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTranslator>

#include <cstdio>

using namespace zentora;

namespace {

// A landscape to register: sky, sun and hills, in the given colours.
QImage samplePicture(QColor skyTop, QColor skyBottom, QColor hills)
{
    QImage image(320, 240, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 240);
    sky.setColorAt(0, skyTop);
    sky.setColorAt(1, skyBottom);
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 236, 180));
    p.drawEllipse(QPointF(220, 90), 28, 28);
    QPainterPath ridge;
    ridge.moveTo(0, 240);
    ridge.lineTo(0, 170);
    ridge.cubicTo(80, 120, 140, 200, 210, 160);
    ridge.cubicTo(260, 135, 290, 150, 320, 140);
    ridge.lineTo(320, 240);
    p.setBrush(hills);
    p.drawPath(ridge);
    return image;
}

// Lets the window system map, expose and paint what was shown.
void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool save(QWidget *w, const QString &path)
{
    const bool ok = w->grab().toImage().save(path, "PNG");
    if (!ok)
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    return ok;
}

// Widgets that are windows of their own (a menu, a message box) drawn where
// they are over the main window, on a transparent ground: a picture of what
// the user sees, without the X server's root window around it.
bool saveTogether(QWidget *window, const QList<QWidget *> &over, const QString &path)
{
    QRect all = window->frameGeometry();
    for (QWidget *w : over)
        all |= w->frameGeometry();
    QImage image(all.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.drawPixmap(window->geometry().topLeft() - all.topLeft(), window->grab());
    for (QWidget *w : over)
        p.drawPixmap(w->geometry().topLeft() - all.topLeft(), w->grab());
    p.end();
    const bool ok = image.save(path, "PNG");
    if (!ok)
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    return ok;
}

// The folder dialog answered with the folder the pictures were copied to,
// and the message that follows shown without waiting, pictured with the
// window, and closed again.
class ScriptedPrompts final : public desktop::Prompts {
public:
    QString folder;
    QWidget *window = nullptr;
    QString picture; // where the message's picture goes
    bool saved = false;

    desktop::MessageAnswer message(const QString &text, desktop::MessageStyle style,
                                   const QString &caption) override
    {
        const desktop::MessageBoxLayout layout = desktop::messageBoxLayout(style);
        QMessageBox box(window);
        box.setIcon(layout.icon);
        box.setWindowTitle(caption);
        box.setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        for (const desktop::MessageBoxButton &b : layout.buttons)
            box.addButton(b.text, b.role);
        box.show();
        settle(400);
        // The message under the window rather than over it, so that the
        // list it speaks of shows whole.
        const QPixmap list = window->grab();
        const QPixmap said = box.grab();
        QImage image(std::max(list.width(), said.width()), list.height() + 8 + said.height(),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.drawPixmap(0, 0, list);
        p.drawPixmap(0, list.height() + 8, said);
        p.end();
        saved = image.save(picture, "PNG");
        if (!saved)
            std::fprintf(stderr, "could not write %s\n", qPrintable(picture));
        return desktop::MessageAnswer::Ok;
    }
    std::optional<QString> openFile(QWidget *, const QString &, const QString &, const QString &,
                                    const QString &) override
    {
        return std::nullopt;
    }
    QStringList openFiles(QWidget *, const QString &, const QString &, const QString &,
                          const QString &) override
    {
        return {};
    }
    std::optional<QString> chooseFolder(QWidget *, const QString &, const QString &) override
    {
        return folder;
    }
    std::optional<desktop::FontChoice> chooseFont(QWidget *, const desktop::FontChoice &) override
    {
        return std::nullopt;
    }
    std::optional<qint32> chooseColour(QWidget *, qint32) override { return std::nullopt; }
};

// A catalogue from the program's Windows days (code page 932, CR LF,
// Windows paths), its pictures copied to a folder in other letter case, all
// but one; one entry registered here already, and the wallpaper set last.
// Pictured with the list's menu open, then with the message after the search.
bool relinkPictures(const QDir &out, const QString &root)
{
    struct Sample {
        const char *windowsPath, *title, *comment, *copiedTo;
        int position;
        QColor top, bottom, hills;
    };
    const Sample samples[] = {
        {"c:\\windows\\yuuyake.bmp", "夕焼けの海", "夏休みに撮った海辺の夕日",
         "Windows/YUUYAKE.BMP", 1, QColor(250, 120, 60), QColor(255, 200, 120), QColor(60, 40, 70)},
        {"c:\\windows\\fuji.bmp", "富士山と青空", "", "Windows/Fuji.bmp", 2, QColor(40, 110, 220),
         QColor(170, 210, 255), QColor(70, 90, 120)},
        {"c:\\photo\\hoshi.bmp", "星空", "山小屋から見た冬の星", "photo/hoshi.BMP", 0,
         QColor(10, 15, 50), QColor(40, 50, 110), QColor(15, 20, 30)},
        {"c:\\photo\\momiji.bmp", "紅葉の庭", "京都の寺の庭園", "photo/Momiji.bmp", 1,
         QColor(120, 170, 230), QColor(230, 230, 210), QColor(190, 70, 30)},
        {"c:\\photo\\yuki.bmp", "雪景色", "", nullptr, 2, QColor(160, 180, 210),
         QColor(235, 240, 250), QColor(250, 250, 255)},
    };
    const QDir home(root);
    home.mkpath(QStringLiteral("config/zentora"));
    home.mkpath(QStringLiteral("bin"));
    home.mkpath(QStringLiteral("state"));
    QByteArray ini = "[System]\r\nOptionSave=No\r\n[BitMapDB]\r\n";
    for (const Sample &s : samples) {
        const QString value = QString::fromUtf8(s.title) + u',' + QString::fromUtf8(s.comment)
            + u',' + QString::number(s.position);
        ini += s.windowsPath + QByteArray("=") + store::encodeCp932(value).value_or(QByteArray())
            + "\r\n";
        if (s.copiedTo) {
            const QString copy
                = home.filePath(QStringLiteral("壁紙/") + QString::fromLatin1(s.copiedTo));
            home.mkpath(QFileInfo(copy).absolutePath());
            if (!samplePicture(s.top, s.bottom, s.hills).save(copy, "BMP"))
                return false;
        }
    }
    const QString sakura = home.filePath(QStringLiteral("壁紙/sakura.bmp"));
    if (!samplePicture(QColor(150, 200, 245), QColor(255, 225, 235), QColor(240, 150, 180))
             .save(sakura, "BMP"))
        return false;
    const QString key = store::makeEntryKey(sakura);
    ini += store::encodeCp932(key + u'='
                              + store::makeEntryValue(key, QStringLiteral("春の桜並木"),
                                                      QStringLiteral("川沿いの桜"), 1, sakura))
               .value_or(QByteArray())
        + "\r\n";
    QFile file(home.filePath(QStringLiteral("config/zentora/ZENTORA.INI")));
    if (!file.open(QIODevice::WriteOnly) || file.write(ini) < 0)
        return false;
    file.close();
    const QString state = home.filePath(QStringLiteral("state/last-wallpaper"));
    if (!wallpaper::writeLastWallpaper(state, {sakura, store::Placement::Centred}))
        return false;

    ScriptedPrompts prompts;
    prompts.folder = home.filePath(QStringLiteral("壁紙"));
    prompts.picture = out.filePath(QStringLiteral("relink-after.png"));
    wallpaper::DesktopWallpaperSetter setter(wallpaper::Environment::fromProcess());
    app::StartupContext ctx{prompts, setter};
    ctx.programDir = home.filePath(QStringLiteral("bin"));
    ctx.configHome = home.filePath(QStringLiteral("config"));
    ctx.home = root;
    ctx.workingDir = root;
    ctx.lastWallpaperFile = state;
    const std::unique_ptr<ui::MainWindow> window = app::runLoadStep(ctx);
    if (!window)
        return false;
    prompts.window = window.get();
    window->show();
    QElapsedTimer waited;
    waited.start();
    while (!window->entries()->model()->missingFiles() && waited.elapsed() < 5000)
        settle(50);
    settle(300);

    // The list's menu on a grey title, as the right button opens it.
    ui::TitleListView *list = window->titleList();
    const QModelIndex row = list->model()->index(3, 0);
    list->setCurrentIndex(row);
    const QPoint at = list->visualRect(row).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &click);
    ui::ListMenu *menu = window->listMenu();
    menu->setActiveAction(menu->action(u"mnuListSearch"));
    settle(400);
    if (!saveTogether(window.get(), {menu}, out.filePath(QStringLiteral("relink-before.png"))))
        return false;
    menu->hide();
    settle(100);

    menu->action(u"mnuListSearch")->trigger();
    return prompts.saved;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: zentora_screenshots OUTPUT_FOLDER [SUFFIX]\n");
        return 2;
    }
    const QString suffix = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    const auto named = [&](const char *name) {
        return QString::fromLatin1(name) + suffix + QStringLiteral(".png");
    };
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zentora"));
    QApplication::setWindowIcon(ui::programIcon());
    QTranslator translator;
    if (translator.load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&translator);

    const QDir out(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir().mkpath(out.path()))
        return 1;
    QDir(dir.path()).mkpath(QStringLiteral("画像"));
    QDir(dir.path()).mkpath(QStringLiteral("config/zentora"));
    QDir(dir.path()).mkpath(QStringLiteral("bin"));

    struct Sample {
        const char *file, *title, *comment;
        int position;
        QColor top, bottom, hills;
    };
    const Sample samples[] = {
        {"sunset.bmp", "夕焼けの海", "夏休みに撮った海辺の夕日", 1, QColor(250, 120, 60),
         QColor(255, 200, 120), QColor(60, 40, 70)},
        {"fuji.bmp", "富士山と青空", "", 2, QColor(40, 110, 220), QColor(170, 210, 255),
         QColor(70, 90, 120)},
        {"night.bmp", "星空", "山小屋から見た冬の星", 0, QColor(10, 15, 50), QColor(40, 50, 110),
         QColor(15, 20, 30)},
        {"autumn.bmp", "紅葉の庭", "京都の寺の庭園", 1, QColor(120, 170, 230),
         QColor(230, 230, 210), QColor(190, 70, 30)},
        {"snow.bmp", "雪景色", "", 2, QColor(160, 180, 210), QColor(235, 240, 250),
         QColor(250, 250, 255)},
    };
    QString ini = QStringLiteral("[BitMapDB]\n");
    for (const Sample &s : samples) {
        const QString path = dir.filePath(QStringLiteral("画像/") + QString::fromLatin1(s.file));
        if (!samplePicture(s.top, s.bottom, s.hills).save(path, "BMP"))
            return 1;
        QString value = QString::fromUtf8(s.title) + QLatin1Char(',') + QString::fromUtf8(s.comment)
            + QLatin1Char(',') + QString::number(s.position);
        const QString key = store::makeEntryKey(path);
        if (store::keyToDisplayPath(key) != path)
            value += QLatin1Char(',') + path;
        ini += key + QLatin1Char('=') + value + QLatin1Char('\n');
    }
    QFile file(dir.filePath(QStringLiteral("config/zentora/ZENTORA.INI")));
    if (!file.open(QIODevice::WriteOnly) || file.write(ini.toUtf8()) < 0)
        return 1;
    file.close();

    desktop::QtPrompts prompts;
    wallpaper::DesktopWallpaperSetter setter(wallpaper::Environment::fromProcess());
    app::StartupContext ctx{prompts, setter};
    ctx.programDir = dir.filePath(QStringLiteral("bin"));
    ctx.configHome = dir.filePath(QStringLiteral("config"));
    ctx.home = dir.path();
    ctx.workingDir = dir.path();
    const std::unique_ptr<ui::MainWindow> window = app::runLoadStep(ctx);
    if (!window)
        return 1;
    window->show();
    settle(600);
    if (!save(window.get(), out.filePath(named("main-window"))))
        return 1;

    // The comment of "夕焼けの海" while the left button is held on it.
    ui::TitleListView *list = window->titleList();
    QModelIndex row;
    for (int r = 0; r < list->model()->rowCount(); ++r) {
        if (list->model()->index(r, 0).data().toString() == QStringLiteral("夕焼けの海"))
            row = list->model()->index(r, 0);
    }
    const QPoint at = list->visualRect(row).center() - QPoint(list->visualRect(row).width() / 4, 0);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at),
                      list->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &press);
    settle(300);
    if (!save(window.get(), out.filePath(named("comment-popup"))))
        return 1;
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at),
                        list->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &release);
    list->clearSelectionAndCurrent();

    // The entry dialog as it opens for a new file, after the user has typed.
    const QString newPicture = dir.filePath(QStringLiteral("画像/sakura.bmp"));
    if (!samplePicture(QColor(150, 200, 245), QColor(255, 225, 235), QColor(240, 150, 180))
             .save(newPicture, "BMP"))
        return 1;
    ui::EntryDialog dialog(
        prompts, newPicture, {}, [](const QString &) { return false; },
        [](const store::EntryDraft &) { return false; }, window.get());
    dialog.show();
    settle(300);
    dialog.titleEdit()->setText(QStringLiteral("春の桜並木"));
    dialog.commentEdit()->setText(QStringLiteral("川沿いの桜が満開でした"));
    dialog.placementButton(store::Placement::Centred)->setChecked(true);
    settle(400);
    if (!save(&dialog, out.filePath(named("entry-dialog"))))
        return 1;
    dialog.hide();

    // The choice dialog for an entry whose position is chosen each time.
    ui::PlacementDialog choice(dir.filePath(QStringLiteral("画像/night.bmp")),
                               QStringLiteral("星空"), window.get());
    choice.show();
    settle(400);
    if (!save(&choice, out.filePath(named("change-dialog"))))
        return 1;
    choice.hide();

    ui::AboutDialog about(window.get());
    about.show();
    settle(400);
    if (!save(&about, out.filePath(named("about-box"))))
        return 1;
    about.hide();
    window->hide();

    return relinkPictures(out, dir.filePath(QStringLiteral("migrated"))) ? 0 : 1;
}
