#pragma once

// Writes BMP files for the tests, so that no binary fixtures are needed and
// each test shows exactly what its file holds.

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QtEndian>

namespace bmpwriter {

// Rgb565: 16 bits in bit fields of 5, 6 and 5 bits.
enum class Kind { Plain, TopDown, BitFields, Rle8, CoreHeader, Rgb565 };

inline void put16(QByteArray &b, int v)
{
    char c[2];
    qToLittleEndian<quint16>(quint16(v), c);
    b.append(c, 2);
}
inline void put32(QByteArray &b, qint64 v)
{
    char c[4];
    qToLittleEndian<quint32>(quint32(v), c);
    b.append(c, 4);
}

// `image` in `bitCount` bits per pixel. Paletted depths take the image's
// colours in order of appearance (the image must not have more than fit).
inline QByteArray encode(const QImage &source, int bitCount, Kind kind = Kind::Plain)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    QList<QRgb> palette;
    if (bitCount <= 8) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (!palette.contains(image.pixel(x, y) | 0xff000000u))
                    palette << (image.pixel(x, y) | 0xff000000u);
        while (palette.size() < (1 << bitCount))
            palette << 0xff000000u;
    }
    const bool rle = kind == Kind::Rle8;
    const bool core = kind == Kind::CoreHeader;
    const bool fields = kind == Kind::BitFields || kind == Kind::Rgb565;
    const int stride = ((w * bitCount + 31) / 32) * 4;

    QByteArray pixels;
    for (int i = 0; i < h; ++i) {
        const int y = kind == Kind::TopDown ? i : h - 1 - i;
        QByteArray row;
        if (bitCount <= 8) {
            int acc = 0, bits = 0;
            for (int x = 0; x < w; ++x) {
                acc = (acc << bitCount) | int(palette.indexOf(image.pixel(x, y) | 0xff000000u));
                bits += bitCount;
                if (bits == 8) {
                    row.append(char(acc));
                    acc = 0;
                    bits = 0;
                }
            }
            if (bits)
                row.append(char(acc << (8 - bits)));
        } else {
            for (int x = 0; x < w; ++x) {
                const QRgb p = image.pixel(x, y);
                if (bitCount == 16 && kind == Kind::Rgb565) {
                    put16(row, (qRed(p) >> 3) << 11 | (qGreen(p) >> 2) << 5 | qBlue(p) >> 3);
                } else if (bitCount == 16) {
                    put16(row, (qRed(p) >> 3) << 10 | (qGreen(p) >> 3) << 5 | qBlue(p) >> 3);
                } else {
                    row.append(char(qBlue(p))).append(char(qGreen(p))).append(char(qRed(p)));
                    if (bitCount == 32)
                        row.append(char(0));
                }
            }
        }
        if (rle) {
            for (const char index : std::as_const(row))
                pixels.append(char(1)).append(index);
            pixels.append(char(0)).append(char(0)); // end of line
        } else {
            row.resize(stride, '\0');
            pixels += row;
        }
    }
    if (rle)
        pixels.append(char(0)).append(char(1)); // end of picture

    const int infoSize = core ? 12 : 40;
    const int masks = fields ? 12 : 0;
    const int paletteBytes = int(palette.size()) * (core ? 3 : 4);
    const int offset = 14 + infoSize + masks + paletteBytes;
    QByteArray out("BM");
    put32(out, offset + pixels.size());
    put32(out, 0);
    put32(out, offset);
    put32(out, infoSize);
    if (core) {
        put16(out, w);
        put16(out, h);
        put16(out, 1);
        put16(out, bitCount);
    } else {
        put32(out, w);
        put32(out, kind == Kind::TopDown ? -h : h);
        put16(out, 1);
        put16(out, bitCount);
        put32(out, rle ? 1 : fields ? 3 : 0);
        put32(out, pixels.size());
        put32(out, 2835);
        put32(out, 2835);
        put32(out, bitCount <= 8 ? palette.size() : 0);
        put32(out, 0);
    }
    if (fields) {
        if (kind == Kind::Rgb565) {
            put32(out, 0xf800);
            put32(out, 0x07e0);
            put32(out, 0x001f);
        } else if (bitCount == 16) {
            put32(out, 0x7c00);
            put32(out, 0x03e0);
            put32(out, 0x001f);
        } else {
            put32(out, 0x00ff0000);
            put32(out, 0x0000ff00);
            put32(out, 0x000000ff);
        }
    }
    for (const QRgb c : std::as_const(palette)) {
        out.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
        if (!core)
            out.append(char(0));
    }
    return out + pixels;
}

inline bool write(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// Four quadrants of distinct colours, so that any flip or shift shows.
inline QImage quadrants(int w, int h, QRgb topLeft = 0xffff0000, QRgb topRight = 0xff0000ff,
                        QRgb bottomLeft = 0xff00ff00, QRgb bottomRight = 0xffffffff)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y,
                           y < h / 2 ? (x < w / 2 ? topLeft : topRight)
                                     : (x < w / 2 ? bottomLeft : bottomRight));
    return image;
}

} // namespace bmpwriter
