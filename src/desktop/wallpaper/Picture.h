#pragma once

#include "desktop/wallpaper/BmpHeader.h"
#include "desktop/wallpaper/PictureResult.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

namespace zentora::wallpaper {

struct LoadedPicture;

// A picture decoded by a reader of another format: its pixels as
// 0xFFRRGGBB words, top row first, or why there are none.
struct [[nodiscard]] DecodedPixels {
    Verdict verdict;
    int width = 0;
    int height = 0;
    std::vector<quint32> pixels;
};

// Reads a file whose content is `format` ("png", "jpeg", "webp", "gif",
// "tiff"), laying transparent pixels on `background` (0xRRGGBB). These need
// Qt Gui's image reader: linked where Qt Gui is loaded anyway (the windows),
// loaded from a module of its own by the command line.
using OtherFormatReader
    = DecodedPixels (*)(const QByteArray &bytes, const QByteArray &format, quint32 background);

// A picture file, ready to be read row by row as 0xFFRRGGBB words, which is
// byte for byte what a 24/32-bit X server on a little-endian machine takes.
// The file is read into memory once: a file mapped instead would kill the
// process (SIGBUS) when it is rewritten while its rows are sent. 24- and
// 32-bit BMP rows are converted straight from those bytes as they are read,
// so only the part that shows is ever converted; every other kind of BMP
// (palettes, RLE, 16 bits, bit fields, alpha) is decoded once, without Qt
// Gui; other formats by the reader handed in.
class Picture final {
public:
    Picture();
    ~Picture();
    Picture(Picture &&) noexcept;
    Picture &operator=(Picture &&) noexcept;

    bool isNull() const { return m_width == 0; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // Pixels x .. x+count-1 of row y (0 = top) into dst; the caller keeps
    // within the picture.
    void readRow(int y, int x, int count, quint32 *dst) const;
    // The file's bytes as they were read (empty for a picture built in memory).
    const QByteArray &fileBytes() const;

    // Reads a picture file, by its content and not its name, checking that
    // it decodes whole: the one decision, for the preview and every way of
    // setting the wallpaper, of what a file shows. Transparent pixels are
    // laid on `background` (0xRRGGBB). BMP needs no Qt Gui; other formats go
    // to `readOther` (none: they are refused).
    static LoadedPicture load(const QString &path, quint32 background, OtherFormatReader readOther);

private:
    struct Source;
    static LoadedPicture fromBytes(QByteArray bytes, quint32 background,
                                   OtherFormatReader readOther);
    static LoadedPicture fromBmp(std::unique_ptr<Source> source, quint32 background);
    static LoadedPicture fromOther(std::unique_ptr<Source> source, const QByteArray &format,
                                   quint32 background, OtherFormatReader readOther);

    std::unique_ptr<Source> m_source;
    int m_width = 0;
    int m_height = 0;
};

struct [[nodiscard]] LoadedPicture {
    LoadResult result = LoadResult::Missing;
    QString reason; // in Japanese; empty when result is Ok
    Picture picture; // null unless result is Ok

    static LoadedPicture refused(const Verdict &verdict)
    {
        LoadedPicture out;
        out.result = verdict.result;
        out.reason = verdict.reason;
        return out;
    }
};

// The picture format of a file that is not a BMP, told by its first bytes:
// "png", "jpeg", "webp", "gif" or "tiff"; empty for anything else.
QByteArray otherFormatOf(const QByteArray &bytes);

} // namespace zentora::wallpaper
