#include "app/Arguments.h"

#include <algorithm>
#include <iterator>

namespace zentora::app {

namespace {

// Qt's own options (QGuiApplication's, QApplication's, X11's), which Qt takes
// from the command line when the application comes up: passed by, with
// their value. Qt reads them with one dash or two.
const char *const kQtOptionsWithValue[]
    = {"platform",    "platformpluginpath", "platformtheme", "plugin",     "qwindowgeometry",
       "qwindowicon", "qwindowtitle",       "style",         "stylesheet", "session",
       "display",     "geometry",           "qmljsdebugger"};
const char *const kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// How many arguments Qt's option at `at` takes up; 0 when it is none of Qt's.
qsizetype qtOptionLength(const QStringList &arguments, qsizetype at)
{
    QString name = arguments.at(at);
    if (!name.startsWith(QLatin1Char('-')) || name == QLatin1String("-"))
        return 0;
    name = name.mid(name.startsWith(QLatin1String("--")) ? 2 : 1);
    const qsizetype equals = name.indexOf(QLatin1Char('='));
    const QByteArray key = (equals < 0 ? name : name.left(equals)).toLatin1();
    const auto is = [&key](const char *option) { return key == option; };
    if (std::any_of(std::begin(kQtOptionsWithValue), std::end(kQtOptionsWithValue), is))
        return equals < 0 && at + 1 < arguments.size() ? 2 : 1;
    if (equals < 0 && std::any_of(std::begin(kQtFlags), std::end(kQtFlags), is))
        return 1;
    return 0;
}

} // namespace

Invocation parseArguments(const QStringList &arguments)
{
    qsizetype at = 0;
    while (at < arguments.size()) {
        const qsizetype qt = qtOptionLength(arguments, at);
        if (qt == 0)
            break;
        at += qt;
    }
    if (at == arguments.size())
        return {};
    const QString &first = arguments.at(at);
    if (first == QLatin1String("--")) {
        if (at + 1 == arguments.size())
            return {};
        return {Invocation::Kind::Picture, arguments.at(at + 1)};
    }
    if (first == QLatin1String("--help"))
        return {Invocation::Kind::Help, {}};
    if (first == QLatin1String("--version"))
        return {Invocation::Kind::Version, {}};
    if (first == QLatin1String("--restore"))
        return {Invocation::Kind::Restore, {}};
    // Anything else with a leading "-" is an option not known here; a file
    // of such a name comes after "--".
    if (first.startsWith(QLatin1Char('-')))
        return {Invocation::Kind::BadOption, first};
    return {Invocation::Kind::Picture, first};
}

QByteArray usageText()
{
    return QStringLiteral("使い方: zentora [ファイル.bmp]\n"
                          "        zentora -- -で始まるファイル.bmp\n"
                          "\n"
                          "引数なしで起動すると、壁紙カタログのウィンドウを開きます。\n"
                          "ビットマップファイルを指定すると、登録されている表示位置で壁紙に設定して"
                          "終了します\n"
                          "(表示位置が登録されていなければ、表示方法を尋ねます)。\n"
                          "\n"
                          "  --restore   前回設定した壁紙をもう一度設定します "
                          "(ログイン時用。壁紙を覚えているデスクトップでは何もしません)\n"
                          "  --help      この説明を表示して終了します\n"
                          "  --version   バージョンを表示して終了します\n"
                          "  --          これより後の引数をファイル名として扱います\n"
                          "\n"
                          "Qt の標準のオプション (-platform など) も使えます。\n")
        .toLocal8Bit();
}

} // namespace zentora::app
