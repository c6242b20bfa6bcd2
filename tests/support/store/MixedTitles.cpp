#include "MixedTitles.h"

#include <QStringList>

namespace zentora::storetest {

QString mixedTitle(QRandomGenerator &random)
{
    static const QStringList pieces = {
        QStringLiteral("海"),     QStringLiteral("空"),  QStringLiteral("さくら"),
        QStringLiteral("サクラ"), QStringLiteral("ｻｸﾗ"), QStringLiteral("Ａｂｃ"),
        QStringLiteral("ａｂｃ"), QStringLiteral("abc"), QStringLiteral("ABC"),
        QStringLiteral("Abc"),    QStringLiteral("é"),   QStringLiteral("É"),
        QStringLiteral("e"),      QStringLiteral("Ω"),   QStringLiteral("ω"),
        QStringLiteral("1"),      QStringLiteral("01"),  QStringLiteral("10"),
        QStringLiteral("２"),     QStringLiteral("𝄞"),   QStringLiteral("😀"),
        QStringLiteral("𠮷"),     QStringLiteral(" "),   QStringLiteral("_"),
        QStringLiteral("ß"),      QStringLiteral("ǅ"),   QStringLiteral("İ"),
    };
    QString title;
    const int n = 1 + int(random.bounded(3u));
    for (int k = 0; k < n; ++k)
        title += pieces[random.bounded(quint32(pieces.size()))];
    return title;
}

} // namespace zentora::storetest
