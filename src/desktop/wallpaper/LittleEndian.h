#pragma once

#include <QtGlobal>

namespace zentora::wallpaper {

// Fields of a file, in its little-endian byte order, at any alignment.
inline quint16 le16(const uchar *p)
{
    return quint16(p[0] | p[1] << 8);
}
inline quint32 le32(const uchar *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

} // namespace zentora::wallpaper
