#include "app/Arguments.h"

namespace zentora::app {

Invocation parseArguments(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return {};
    const QString &first = arguments.first();
    if (first == QLatin1String("--")) {
        if (arguments.size() == 1)
            return {};
        return {Invocation::Kind::Picture, arguments.at(1)};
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
                          "  --          これより後の引数をファイル名として扱います\n")
        .toLocal8Bit();
}

} // namespace zentora::app
