// Pictures of every dialog and message box as a desktop's own window manager
// frames it, for the notes of a change: each one opened over the main window
// on a private screen under that manager and cut out of the screen with its
// frame (scripts/wm-screenshots.sh runs it for xfwm4 and kwin_x11).
//
//   zentora_wm_screenshots MANAGER OUTPUT_FOLDER
//
// Writes MANAGER-NAME.png for each window; exit code 0 on success.

#include "MainHarness.h"
#include "ManagedScreen.h"
#include "XProbe.h"
#include "desktop/JapaneseQt.h"
#include "desktop/Prompts.h"
#include "ui/AboutDialog.h"
#include "ui/PlacementDialog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <functional>
#include <memory>

using namespace zentora;

namespace {

// Both sections are plain ASCII, so these bytes read the same in Shift_JIS and UTF-8. The two
// entries give the main window behind the dialogs something to list.
const QByteArray kSettings = "[System]\nOptionSave=Yes\nWidth=6000\nHeight=3000\n"
                             "[BitMapDB]\n/pics/a.bmp=Alpha,first,1\n/pics/b.bmp=Beta,second,2\n";

// One window to photograph. The name becomes the end of the picture's file name. Because open
// blocks until its window has closed, main can judge the result on the line after the call.
struct Shot {
    const char *name;
    std::function<void(QWidget *owner)> open; // returns once the window has closed
};

// Builds the list without opening anything. The lambdas run after this function has returned, so
// prompts must outlive the list. They refer to it directly, while the pictures path, a parameter
// here, is copied into the two lambdas that use it.
QList<Shot> shots(desktop::Prompts &prompts, const QString &pictures)
{
    // Both callbacks are locals and the entry dialog opens after they are gone, so its lambda
    // captures them by value. A plain [&] there would leave dangling references.
    const auto never = [](const QString &) { return false; };
    const auto saved = [](const store::EntryDraft &) { return true; };
    return {
        {"about-box", [](QWidget *o) { ui::AboutDialog(o).exec(); }},
        {"entry-dialog",
         [&, never, saved](QWidget *o) {
             // The dialog is a temporary that lives to the end of the full statement, so it still
             // exists while exec runs and is destroyed before the lambda returns.
             ui::EntryDialog(prompts, QStringLiteral("/home/user/壁紙/夕焼けの海.bmp"),
                             store::EntryDraft{QStringLiteral("夕焼けの海"),
                                               QStringLiteral("夏休みに撮った写真"),
                                               store::Placement::Centred},
                             never, saved, o)
                 .exec();
         }},
        {"change-dialog",
         [](QWidget *o) {
             ui::PlacementDialog(QStringLiteral("/home/user/壁紙/夕焼けの海.bmp"),
                                 QStringLiteral("夕焼けの海"), o)
                 .exec();
         }},
        {"message-failed",
         [&](QWidget *) {
             prompts.message(
                 QStringLiteral("壁紙の変更に失敗しました。\r\nファイルが見つかりません - "
                                "/home/user/壁紙/夕焼けの海.bmp"),
                 desktop::MessageStyle::StopOk, QStringLiteral("エラー"));
         }},
        {"question-delete",
         [&](QWidget *) {
             prompts.message(QStringLiteral("夕焼けの海 を抹消してもよろしいですか？"),
                             desktop::MessageStyle::QuestionOkCancel, QStringLiteral("確認"));
         }},
        {"question-utf8",
         [&](QWidget *) {
             prompts.message(
                 QStringLiteral("設定ファイルは Shift_JIS で書かれていますが、入力された文字には "
                                "Shift_JIS で保存できないものがあります。\r\n"
                                "設定ファイル全体を UTF-8 に変換して保存しますか？"),
                 desktop::MessageStyle::QuestionOkCancelDefaultCancel, QStringLiteral("確認"));
         }},
        {"file-dialog",
         [&prompts, pictures](QWidget *o) {
             (void)prompts.openFile(
                 o, QStringLiteral("壁紙の登録"),
                 QStringLiteral("壁紙ファイル(*.BMP)|*.BMP|すべてのファイル(*.*)|*.*|"), pictures,
                 QStringLiteral("*.BMP"));
         }},
        {"folder-dialog",
         [&prompts, pictures](QWidget *o) {
             (void)prompts.chooseFolder(o, QStringLiteral("フォルダから探す"), pictures);
         }},
        {"font-dialog",
         [&](QWidget *o) {
             desktop::FontChoice font; // a face that names its own styles
             font.faceName = QStringLiteral("DejaVu Sans");
             font.size = 10;
             font.bold = true;
             (void)prompts.chooseFont(o, font);
         }},
        {"colour-dialog", [&](QWidget *o) { (void)prompts.chooseColour(o, 0xFFFFFF); }},
    };
}

// The modal window's frame, once it has come to rest.
std::optional<QRect> restingFrame(test::X &x, xcb_window_t id)
{
    std::optional<QRect> last;
    int still = 0;
    QElapsedTimer t;
    t.start();
    // Rest means eight readings in a row equal to the one before. The first reading has nothing to
    // match and counts 0, so it takes at least nine, some 450 ms. After 5 seconds the last reading
    // is returned as it is, which may be empty.
    while (t.elapsed() < 5000 && still < 8) {
        // Waiting through the event loop rather than sleeping lets the dialog go on painting and
        // answering the window manager while it is measured.
        QTest::qWait(50);
        const std::optional<QRect> now = x.frameOf(id);
        // A missing frame or a changed one puts the count back to 0. The test of now comes first
        // because two empty readings compare equal and would otherwise count as rest.
        still = now && now == last ? still + 1 : 0;
        last = now;
    }
    return last;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s MANAGER OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QString name = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const std::optional<test::WindowManagerKind> kind = test::windowManager(name);
    if (!kind) {
        std::fprintf(stderr, "no window manager %s\n", argv[1]);
        return 2;
    }
    test::ManagedScreen screen(*kind, QSize(1280, 800));
    if (!screen.isReady()) {
        std::fprintf(stderr, "%s\n", qPrintable(screen.errorString()));
        return 1;
    }
    // Qt reads both variables when QApplication is constructed, so the private screen has to be up
    // and these set before that line.
    qputenv("DISPLAY", screen.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    // Qt's own dialogs in Japanese, as the program has them.
    QTranslator qtbase;
    if (!desktop::useJapanese(qtbase))
        return 1;
    QDir().mkpath(folder);
    // Qt's file dialog as it comes up the first time, whatever it kept of an
    // earlier run; and a folder of pictures to show in it.
    QTemporaryDir qtSettings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, qtSettings.path());
    QTemporaryDir pictures(QDir::tempPath() + QStringLiteral("/壁紙-XXXXXX"));
    QDir(pictures.path()).mkpath(QStringLiteral("古い壁紙"));
    // The files hold 3000 bytes of the letter B, not real bitmaps. The file dialog has names and
    // sizes to list, which is enough here.
    for (const char *picture : {"夕焼けの海.bmp", "山.bmp"})
        test::writeFile(pictures.filePath(QString::fromUtf8(picture)), QByteArray(3000, 'B'));

    test::MainHarness h;
    // The settings must be on disk before runLoadStep builds the main window from the harness's
    // context.
    test::writeFile(h.settingsPath(), kSettings);
    const std::unique_ptr<ui::MainWindow> main = app::runLoadStep(h.ctx);
    main->show();
    if (!QTest::qWaitForWindowExposed(main.get()))
        return 1;
    QTest::qWait(1000);
    desktop::QtPrompts prompts;
    int failures = 0;
    for (const Shot &shot : shots(prompts, pictures.path())) {
        bool taken = false;
        // Queued before open, which blocks: the timer fires inside the dialog's own event loop,
        // takes the picture and closes the window, and that lets open return. The local variables
        // captured by reference are alive meanwhile.
        QTimer::singleShot(0, [&] {
            QElapsedTimer t;
            t.start();
            while (!QApplication::activeModalWidget() && t.elapsed() < 5000)
                QTest::qWait(20);
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            test::X x;
            const std::optional<QRect> frame = restingFrame(x, xcb_window_t(modal->winId()));
            QTest::qWait(300); // painted
            if (frame) {
                // Keeps 8 pixels of surroundings on each side, clipped to the screen. A frame at
                // 4, 100 of 400 x 300 grows to -4, 92 of 416 x 316 and is cut to 0, 92 of 412 x
                // 316.
                const QRect cut = frame->adjusted(-8, -8, 8, 8)
                                      .intersected(QRect(QPoint(0, 0), QSize(1280, 800)));
                // The arg call applies to the literal alone, so a percent sign in the folder's
                // path is left untouched.
                const QString file
                    = folder + QStringLiteral("/%1-%2.png").arg(name, QLatin1String(shot.name));
                taken = screen.grab().copy(cut).save(file);
                std::printf("written: %s\n", qPrintable(file));
            }
            // Reached with or without a picture, since a modal window left open would keep
            // shot.open from returning.
            test::closeModals();
        });
        shot.open(main.get());
        // A window without a picture is counted and the loop goes on, so one run names each
        // missing one and the exit code still turns to 1.
        if (!taken) {
            std::fprintf(stderr, "no picture of %s\n", shot.name);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
