#include "store/TextFit.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace zentora::store {

QString fitPathToWidth(const QString &path, double limitWidthTwips, bool windowInTwips,
                       const MeasureText &measure, QChar separator)
{
    const double divisor = windowInTwips ? kTwipsPerPixel : 1;
    const double limit = limitWidthTwips / divisor;
    if (measure(path).width() < limit)
        return path;
    const qsizetype first = path.indexOf(separator);
    if (first < 0)
        return path;
    const qsizetype last = path.lastIndexOf(separator);
    // Shortened once only, whether or not the result then fits.
    return path.left(first + 1) + QStringLiteral("...") + path.mid(last);
}

QSize sizePopupToText(const QString &text, const MeasureText &measure)
{
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    QString longest;
    for (const QString &line : lines) {
        if (line.size() > longest.size())
            longest = line;
    }
    const QSize extent = measure(longest);
    const auto clamp
        = [](qint64 v) { return int(std::clamp<qint64>(v, 0, std::numeric_limits<int>::max())); };
    return QSize(clamp((qint64(extent.width()) + 2) * kTwipsPerPixel),
                 clamp((qint64(extent.height()) + 2) * lines.size() * kTwipsPerPixel));
}

} // namespace zentora::store
