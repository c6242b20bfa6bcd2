#include "desktop/wallpaper/PngFile.h"

#include <QtEndian>

#include <zlib.h>

#include <vector>

namespace zentora::wallpaper {

namespace {

void put32(QByteArray &out, quint32 v)
{
    char bytes[4];
    qToBigEndian<quint32>(v, bytes);
    out.append(bytes, 4);
}

void chunk(QByteArray &out, const char type[4], const QByteArray &data)
{
    put32(out, quint32(data.size()));
    const qsizetype start = out.size();
    out.append(type, 4);
    out += data;
    const auto *typed = reinterpret_cast<const Bytef *>(out.constData() + start);
    put32(out, quint32(crc32(0, typed, uInt(out.size() - start))));
}

// Feeds `size` bytes to the stream, appending what it gives out; false on a
// zlib error.
bool deflateInto(z_stream &z, const uchar *data, size_t size, int flush, QByteArray &out)
{
    z.next_in = const_cast<Bytef *>(data);
    z.avail_in = uInt(size);
    uchar buffer[64 * 1024];
    int status = Z_OK;
    do {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        status = deflate(&z, flush);
        if (status == Z_STREAM_ERROR)
            return false;
        out.append(reinterpret_cast<const char *>(buffer), qsizetype(sizeof buffer - z.avail_out));
    } while (z.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    return true;
}

// The filter byte (none) and the row's red, green and blue bytes.
QByteArray compressedRows(const Picture &picture)
{
    z_stream z{};
    // The fastest level: the file is read once by the desktop, and a big
    // picture must not hold up the request.
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK)
        return QByteArray();
    const int width = picture.width();
    std::vector<quint32> pixels(static_cast<size_t>(width));
    std::vector<uchar> row(size_t(width) * 3 + 1);
    QByteArray out;
    bool ok = true;
    for (int y = 0; ok && y < picture.height(); ++y) {
        picture.readRow(y, 0, width, pixels.data());
        uchar *p = row.data();
        *p++ = 0;
        for (const quint32 pixel : pixels) {
            *p++ = uchar(pixel >> 16);
            *p++ = uchar(pixel >> 8);
            *p++ = uchar(pixel);
        }
        ok = deflateInto(z, row.data(), row.size(), Z_NO_FLUSH, out);
    }
    ok = ok && deflateInto(z, nullptr, 0, Z_FINISH, out);
    deflateEnd(&z);
    return ok ? out : QByteArray();
}

} // namespace

QByteArray pngFile(const Picture &picture)
{
    if (picture.isNull())
        return QByteArray();
    const QByteArray rows = compressedRows(picture);
    if (rows.isEmpty())
        return QByteArray();
    QByteArray header;
    put32(header, quint32(picture.width()));
    put32(header, quint32(picture.height()));
    header.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", rows);
    chunk(out, "IEND", QByteArray());
    return out;
}

} // namespace zentora::wallpaper
