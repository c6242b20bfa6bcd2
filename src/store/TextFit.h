#pragma once

#include <QSize>
#include <QString>
#include <functional>

namespace zentora::store {

// Pixel width and line height of a text in some window's font; the caller
// supplies it (the platform's text extent, or a fixed metric in tests).
using MeasureText = std::function<QSize(const QString &)>;

inline constexpr int kTwipsPerPixel = 15;

// Shortens a path that is too wide for a label by replacing the folders
// between the first and the last separator with "...", at most once.
// `limitWidthTwips` is the label's width; `windowInTwips` false means the
// width is already in pixels. A path without a separator comes back unchanged.
QString fitPathToWidth(const QString &path, double limitWidthTwips, bool windowInTwips,
                       const MeasureText &measure, QChar separator = QLatin1Char('/'));

// Size of the comment pop-up for a text of lines joined by CR LF: the longest
// line by characters measured, plus two pixels each way, per line.
QSize sizePopupToText(const QString &text, const MeasureText &measure); // twips

} // namespace zentora::store
