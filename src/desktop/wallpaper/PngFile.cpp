/*
 * Writes PNG files by hand on top of zlib's deflate. The overloads for a picture and for a tiled
 * area only supply a row callback; the one taking a size pulls the rows from top to bottom, packs
 * them to RGB, compresses them and wraps the result in chunks. Uncompressed pixels exist one row
 * at a time, while the compressed data is held whole. Failure at any step gives an empty array,
 * not a partial file.
 */
#include "desktop/wallpaper/PngFile.h"

#include <QtEndian>

#include <zlib.h>

#include <vector>

namespace zentora::wallpaper {

namespace {

// PNG stores its integers with the high byte first: 1920 is written as 00 00 07 80.
void put32(QByteArray &out, quint32 v)
{
    char bytes[4];
    qToBigEndian<quint32>(v, bytes);
    out.append(bytes, 4);
}

// The length counts the data alone, but the CRC covers type and data. That is why the start is
// noted after the length is written and before the type.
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
    // A full buffer may mean that more output is waiting, so deflate is called again until it
    // leaves room. When finishing, the loop also runs on until zlib reports the end of the stream.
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
QByteArray compressedRows(int width, int height, const PixelRows &readRow)
{
    // The zeroed allocator fields make zlib use its own default allocation.
    z_stream z{};
    // The fastest level: the file is read once by the desktop, and a big
    // picture must not hold up the request.
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK)
        return QByteArray();
    std::vector<quint32> pixels(static_cast<size_t>(width));
    // Three bytes for a pixel and one for the filter: a row of 2 pixels takes 7 bytes.
    std::vector<uchar> row(size_t(width) * 3 + 1);
    QByteArray out;
    bool ok = true;
    for (int y = 0; ok && y < height; ++y) {
        readRow(y, pixels.data());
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
    // Runs after a failed row as well, since zlib's internal state has to be released either way.
    deflateEnd(&z);
    return ok ? out : QByteArray();
}

} // namespace

QByteArray pngFile(int width, int height, const PixelRows &readRow)
{
    if (width <= 0 || height <= 0)
        return QByteArray();
    const QByteArray rows = compressedRows(width, height, readRow);
    // A finished zlib stream has at least a header and a checksum, so empty rows can only mean
    // failure.
    if (rows.isEmpty())
        return QByteArray();
    QByteArray header;
    put32(header, quint32(width));
    put32(header, quint32(height));
    // Bit depth 8 and colour type 2 (RGB without alpha), then the standard compression and filter
    // methods and no interlacing.
    header.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", rows);
    chunk(out, "IEND", QByteArray());
    return out;
}

QByteArray pngFile(const Picture &picture)
{
    if (picture.isNull())
        return QByteArray();
    return pngFile(picture.width(), picture.height(),
                   [&](int y, quint32 *row) { picture.readRow(y, 0, picture.width(), row); });
}

QByteArray tiledPngFile(const Picture &picture, Rect area)
{
    const int width = picture.width();
    const int height = picture.height();
    // Has to come before the remainders below, which would divide by zero for a picture without
    // size.
    if (picture.isNull() || area.width <= 0 || area.height <= 0)
        return QByteArray();
    // Where the area starts within a tile; the screen's 0,0 is a tile's 0,0.
    const auto phase = [](int at, int size) { return ((at % size) + size) % size; };
    // C++ remainders keep the sign, so the size is added once: for a tile 100 wide and an area
    // starting at -30, -30 becomes 70, and the first column shows the tile's column 70.
    const int firstX = phase(area.x, width);
    const int firstY = phase(area.y, height);
    std::vector<quint32> tile(static_cast<size_t>(width));
    return pngFile(area.width, area.height, [&](int y, quint32 *row) {
        // Reads a full tile row for each output row, then repeats it across from the starting
        // column.
        picture.readRow((firstY + y) % height, 0, width, tile.data());
        int x = firstX;
        for (int i = 0; i < area.width; ++i) {
            row[i] = tile[size_t(x)];
            x = x + 1 == width ? 0 : x + 1;
        }
    });
}

} // namespace zentora::wallpaper
