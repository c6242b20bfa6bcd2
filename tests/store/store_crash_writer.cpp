// Rewrites one key of a settings file over and over, switching between two
// values, until it is killed. Used by tst_crashsafety.
#include "store/Profile.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    const QString file = args.at(1);
    const QString values[2] = {args.at(2), args.at(3)};
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (unsigned i = 0;; ++i) {
        if (!zentora::store::WritePrivateProfileString(QStringLiteral("s"), QStringLiteral("k"),
                                                       values[i % 2], file))
            return 1;
    }
}
