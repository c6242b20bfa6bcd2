#pragma once

#include "desktop/wallpaper/PictureResult.h"

#include <QtGlobal>

#include <optional>

namespace zentora::wallpaper {

// What the two headers at the start of a BMP file say.
struct BmpHeader {
    quint32 dataOffset = 0;
    quint32 infoSize = 0; // 12 (OS/2 1.x), 40, 52, 56, 64 (OS/2 2.x), 108 or 124
    int width = 0;
    int height = 0; // always positive
    bool topDown = false;
    int bitCount = 0;
    quint32 compression = 0; // 0 none, 1 RLE8, 2 RLE4, 3 bit fields, 6 with alpha
    quint32 redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
    quint32 coloursUsed = 0; // palette entries the header names; 0: all
    qint64 rowStride = 0; // bytes per stored row, uncompressed only

    bool isUncompressed() const { return compression == 0 || compression == 3 || compression == 6; }
    // Bytes the pixel rows need (the last row's padding may be missing).
    qint64 pixelBytes() const;
};

// Pictures of more pixels than this holds (8192 × 8192) are refused before
// they are decoded, whatever their format.
inline constexpr qint64 kMaxPictureBytes = 256ll * 1024 * 1024;

// True when `size` pixels of four bytes stay within kMaxPictureBytes.
bool fitsInMemory(qint64 width, qint64 height);

// The headers of a BMP, or why they are refused.
struct [[nodiscard]] BmpHeaderResult {
    std::optional<BmpHeader> header;
    Verdict verdict;
    explicit operator bool() const { return header.has_value(); }
    const BmpHeader *operator->() const { return &*header; }
    const BmpHeader &operator*() const { return *header; }
};

// Whether `data` starts the way a BMP file does.
bool looksLikeBmp(const uchar *data, qint64 size);

// The headers of `data` (the whole file or at least its start).
BmpHeaderResult parseBmpHeader(const uchar *data, qint64 size);

// True when the rows are 24-bit BGR or 32-bit BGRX without alpha, which are
// read straight from the file's bytes; every other kind is decoded whole once.
bool isDirectBmp(const BmpHeader &header);

} // namespace zentora::wallpaper
