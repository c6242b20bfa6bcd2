/*
 * Brings up a real GNOME, Cinnamon or Plasma shell in a DesktopSession and decides when its
 * desktop is truly visible. startShell() lets a per-shell function write settings and start the
 * programs, waits for the shell's bus name, then polls the screen until a known flat colour fills
 * the areas clear of panels. GNOME and Cinnamon get that colour through gsettings before they
 * start, Plasma through a script once it runs. The screen comparisons, the Plasma script call and
 * the root pixmap lookup can also be used separately.
 */
#include "DesktopShells.h"

#include <QElapsedTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace test {

namespace {

// A colour no test picture uses: the desktop shows it when the shell is up.
constexpr QRgb kReadyColour = 0xff123456;
// The same colour as kReadyColour in text form, without the alpha byte. The settings use this one
// and the expected image the other, so they have to change together.
const char kReadyName[] = "#123456";
// Each of the two waits in startShell() gets this limit in full, so a start can take two minutes
// and more before it is given up.
constexpr int kStartMs = 60000;

// Runs inside the session, so the value lands in the session's HOME and not in the tester's own
// settings. It has been written by the time this returns.
bool gsettings(const DesktopSession &s, const QString &schema, const QString &key,
               const QString &value)
{
    return s.run(QStringLiteral("gsettings"), {QStringLiteral("set"), schema, key, value}).exitCode
        == 0;
}

// Returns an empty string on success, like the other two prepare functions. No picture and a solid
// shading leave just the primary colour, a flat area that startShell() can compare.
QString prepareGnome(DesktopSession &s)
{
    const QString background = QStringLiteral("org.gnome.desktop.background");
    // No banner over the desktop ("Screen Lock disabled"), no animations to
    // wait for, no lock or blank screen while the tests run.
    const QStringList settings[] = {{background, "picture-options", "none"},
                                    {background, "primary-color", kReadyName},
                                    {background, "color-shading-type", "solid"},
                                    {"org.gnome.desktop.notifications", "show-banners", "false"},
                                    {"org.gnome.desktop.interface", "enable-animations", "false"},
                                    {"org.gnome.desktop.session", "idle-delay", "uint32 0"},
                                    {"org.gnome.desktop.screensaver", "lock-enabled", "false"}};
    // Done before the shell starts, so that it comes up with these values; the first one that
    // cannot be set ends the attempt.
    for (const QStringList &k : settings) {
        if (!gsettings(s, k[0], k[1], k[2]))
            return QStringLiteral("gsettings set ") + k.join(QLatin1Char(' ')) + " failed";
    }
    // Has to precede start(), which takes its environment at the moment of launching.
    s.setVariable(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    s.setVariable(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
    if (!s.start(QStringLiteral("gnome-shell"),
                 {QStringLiteral("--x11"), QStringLiteral("--replace")}))
        return QStringLiteral("gnome-shell did not start");
    return QString();
}

// Starts the session program and not the shell itself, so success here says little about the
// shell. That is left to the wait for its bus name.
QString prepareCinnamon(DesktopSession &s)
{
    const QString background = QStringLiteral("org.cinnamon.desktop.background");
    const QStringList settings[] = {{background, "picture-options", "none"},
                                    {background, "primary-color", kReadyName},
                                    {background, "color-shading-type", "solid"},
                                    {"org.cinnamon.desktop.session", "idle-delay", "uint32 0"},
                                    {"org.cinnamon.desktop.screensaver", "lock-enabled", "false"}};
    for (const QStringList &k : settings) {
        if (!gsettings(s, k[0], k[1], k[2]))
            return QStringLiteral("gsettings set ") + k.join(QLatin1Char(' ')) + " failed";
    }
    s.setVariable(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("X-Cinnamon"));
    s.setVariable(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
    if (!s.start(QStringLiteral("cinnamon-session-cinnamon"), {}))
        return QStringLiteral("cinnamon-session-cinnamon did not start");
    return QString();
}

// Sets no background here, since Plasma takes it from a script that needs a running shell.
QString preparePlasma(DesktopSession &s)
{
    s.setVariable(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
    s.setVariable(QStringLiteral("KDE_FULL_SESSION"), QStringLiteral("true"));
    s.setVariable(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
    // Waits until the window manager holds the screen before plasmashell maps its desktop windows.
    if (!s.startWindowManager(QStringLiteral("kwin_x11"), {QStringLiteral("--replace")}))
        return QStringLiteral("kwin_x11 did not manage the screen");
    if (!s.start(QStringLiteral("plasmashell"), {}))
        return QStringLiteral("plasmashell did not start");
    return QString();
}

QString busName(Shell shell)
{
    // There is no default label, so a compiler can warn when a new Shell value is not handled. The
    // return after the switch covers values outside the enumeration.
    switch (shell) {
    case Shell::Gnome:
        return QStringLiteral("org.gnome.Shell");
    case Shell::Cinnamon:
        return QStringLiteral("org.Cinnamon");
    case Shell::Plasma:
        return QStringLiteral("org.kde.plasmashell");
    }
    return QString();
}

// The program the shell's session was started as, whose log tells why it
// did not come up.
QString sessionProgram(Shell shell)
{
    // These must be the names the prepare functions pass to start(), because the log file is found
    // by program name.
    switch (shell) {
    case Shell::Gnome:
        return QStringLiteral("gnome-shell");
    case Shell::Cinnamon:
        return QStringLiteral("cinnamon-session-cinnamon");
    case Shell::Plasma:
        return QStringLiteral("plasmashell");
    }
    return QString();
}

QString logTail(const DesktopSession &s, Shell shell)
{
    // At most the last 4000 bytes, which keeps the message readable. Without a log only the
    // heading is left.
    const QByteArray log = s.programLog(sessionProgram(shell));
    return QStringLiteral("; its log ends:\n") + QString::fromUtf8(log.right(4000));
}

// Cuts 48 pixels off the edge where the shell has its panel. A 1280x800 monitor at (0,0) becomes y
// 48 to 799 for GNOME and y 0 to 751 for the others, 752 rows either way.
QRect canvasOf(Shell shell, QRect monitor)
{
    // GNOME's top bar, Cinnamon's and Plasma's bottom panel (on the first
    // monitor only; cropped on every one).
    constexpr int kPanel = 48;
    if (shell == Shell::Gnome)
        return monitor.adjusted(0, kPanel, 0, 0);
    return monitor.adjusted(0, 0, 0, -kPanel);
}

} // namespace

DesktopSession::Options shellSessionOptions(const SessionUser &user, QSize screen)
{
    DesktopSession::Options options;
    options.screen = screen;
    // Only the address is kept, so `user` has to outlive the session made from these options.
    options.user = &user;
    options.systemBus = true;
    options.ownServiceFolder = true;
    // With dconf a value set by the short-lived gsettings process is stored where the shell,
    // another process, reads it.
    options.variables.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("dconf"));
    return options;
}

// An empty error means the desktop was seen on screen. When preparing fails or the bus name does
// not appear, the canvases are not filled in.
ShellStart startShell(DesktopSession &s, Shell shell)
{
    ShellStart start;
    QElapsedTimer timer;
    timer.start();
    switch (shell) {
    case Shell::Gnome:
        start.error = prepareGnome(s);
        break;
    case Shell::Cinnamon:
        start.error = prepareCinnamon(s);
        break;
    case Shell::Plasma:
        start.error = preparePlasma(s);
        break;
    }
    if (!start.error.isEmpty())
        return start;
    // The name can be owned well before anything is painted, so this only tells that the shell
    // runs; the second wait looks at the pixels.
    if (!DesktopSession::waitFor([&] { return s.busNameOwned(busName(shell)); }, kStartMs)) {
        start.error = busName(shell) + QStringLiteral(" was never owned") + logTail(s, shell);
        return start;
    }
    // The size is measured from a real grab, so the canvases fit what later grabs return.
    const QSize screen = s.grabScreen().size();
    start.canvas = canvasOf(shell, QRect(QPoint(0, 0), screen));
    for (const QRect &monitor : s.monitors())
        start.canvases << canvasOf(shell, monitor);
    // Keeps the list from being empty: screenShows() would call an empty list a match without
    // comparing a pixel.
    if (start.canvases.isEmpty())
        start.canvases << start.canvas;
    // As large as the whole screen because screenShows() cuts the same canvas out of both images;
    // the parts under panels are not compared.
    QImage ready(screen, QImage::Format_RGB32);
    ready.fill(kReadyColour);
    // writeConfig() writes to the group chosen by currentConfigGroup, so the plugin and its group
    // are set before the colour.
    const QString plasmaReady = QStringLiteral("var all = desktops();\n"
                                               "for (var i = 0; i < all.length; i++) {\n"
                                               "    all[i].wallpaperPlugin = 'org.kde.color';\n"
                                               "    all[i].currentConfigGroup = ['Wallpaper', "
                                               "'org.kde.color', 'General'];\n"
                                               "    all[i].writeConfig('Color', '")
        + QLatin1String(kReadyName) + QStringLiteral("');\n}\n");
    const bool up = DesktopSession::waitFor(
        [&] {
            // GNOME opens in its overview: Escape leaves it. Plasma is told
            // its colour once its desktops exist.
            if (shell == Shell::Gnome)
                s.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
            // The result is ignored on purpose: early calls may fail while the shell is still
            // loading, and the next round sends the script again.
            if (shell == Shell::Plasma)
                plasmaScript(s, plasmaReady);
            return screenShows(s, start.canvases, ready);
        },
        kStartMs);
    if (!up)
        start.error
            = busName(shell) + QStringLiteral(" never showed its desktop") + logTail(s, shell);
    // Counted from before the settings were written, so it includes both waits. It is also set
    // when the desktop did not show in time.
    start.readyMs = timer.elapsed();
    return start;
}

// Returns an empty string on success and the error text otherwise. `printed` may be null and is
// written only on success; it receives gdbus's raw output, with the reply still in its tuple form,
// as in ('text',).
QString plasmaScript(const DesktopSession &session, const QString &script, QString *printed)
{
    const RunOutput out = session.run(
        QStringLiteral("gdbus"),
        {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
         QStringLiteral("org.kde.plasmashell"), QStringLiteral("--object-path"),
         QStringLiteral("/PlasmaShell"), QStringLiteral("--method"),
         QStringLiteral("org.kde.PlasmaShell.evaluateScript"), script});
    // A run that timed out leaves err empty. The fixed text stands in, because an empty return
    // would read as success.
    if (out.exitCode != 0)
        return QString::fromUtf8(out.err.isEmpty() ? QByteArray("gdbus failed") : out.err);
    if (printed)
        *printed = QString::fromUtf8(out.out);
    return QString();
}

// `canvas` is in screen coordinates and `expected` is a picture of the whole screen. A failed grab
// counts as not shown.
bool screenShows(const DesktopSession &session, const QRect &canvas, const QImage &expected)
{
    const QImage screen = session.grabScreen();
    return !screen.isNull() && sameImage(screen.copy(canvas), expected.copy(canvas));
}

bool screenShows(const DesktopSession &session, const QList<QRect> &canvases,
                 const QImage &expected)
{
    // One grab serves all canvases, so the monitors are judged at the same moment.
    const QImage screen = session.grabScreen();
    return !screen.isNull() && std::all_of(canvases.cbegin(), canvases.cend(), [&](QRect c) {
        return sameImage(screen.copy(c), expected.copy(c));
    });
}

// Returns the id stored in the root window's _XROOTPMAP_ID property, or 0 when the display cannot
// be reached or the property is not set.
quint32 rootPixmap(const QString &display)
{
    xcb_connection_t *c = xcb_connect(display.toLatin1().constData(), nullptr);
    quint32 id = 0;
    if (!xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        // 13 is the length of the name without its terminating null. The 1 before it avoids
        // creating the atom when nobody has set a root pixmap yet.
        xcb_intern_atom_reply_t *atom
            = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, 13, "_XROOTPMAP_ID"), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            xcb_get_property_reply_t *p = xcb_get_property_reply(
                c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_PIXMAP, 0, 1), nullptr);
            // Exactly one 32-bit id is expected; a missing or shorter value leaves the 0.
            if (p && xcb_get_property_value_length(p) == 4)
                id = *static_cast<const quint32 *>(xcb_get_property_value(p));
            std::free(p);
        }
        std::free(atom);
    }
    xcb_disconnect(c);
    return id;
}

} // namespace test
