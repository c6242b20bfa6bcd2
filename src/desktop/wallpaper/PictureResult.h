#pragma once

#include <QString>

namespace zentora::wallpaper {

// Why a file is, or is not, a picture the wallpaper can be made from.
enum class LoadResult {
    Ok,
    Missing, // nothing by that name
    NotAFile, // a folder, a named pipe, a device
    Unreadable, // there, but it cannot be opened or read
    NotAnImage, // no picture format known by its content
    Unsupported, // a picture, of a kind that is not read (the reason names it)
    Broken, // headers that contradict themselves, data that does not decode
    Truncated, // the pixel data ends early
    TooLarge, // more pixels than are decoded
};

// The words for a result, in Japanese, for the screen and stderr alike.
QString describe(LoadResult result);

// A result and its reason: the words of describe(), with the detail that
// tells this file's case (the kind not read, the size) where there is one.
struct [[nodiscard]] Verdict {
    LoadResult result = LoadResult::Ok;
    QString reason;

    static Verdict ok() { return {}; }
    static Verdict of(LoadResult result, const QString &detail = QString());
    explicit operator bool() const { return result == LoadResult::Ok; }
};

} // namespace zentora::wallpaper
