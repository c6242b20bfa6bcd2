// Writes a picture of the given size with a smooth pattern, for the
// wallpaper benchmark: a 24-bit BMP, or, for a FILE ending in .png, the same
// pixels as a PNG (stored without compression, for the peers that read no
// BMP):
//
//   bench_makebmp WIDTH HEIGHT FILE
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void put16(std::FILE *f, unsigned v)
{
    std::fputc(v & 0xff, f);
    std::fputc(v >> 8 & 0xff, f);
}
void put32(std::FILE *f, uint32_t v)
{
    put16(f, v & 0xffff);
    put16(f, v >> 16);
}
void putBig32(std::vector<unsigned char> &out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

// Pixel (x, y), top row first, as red, green, blue.
void pixel(int x, int y, int w, int h, unsigned char rgb[3])
{
    rgb[0] = uint8_t((x ^ y) & 0xff);
    rgb[1] = uint8_t(y * 255 / h);
    rgb[2] = uint8_t(x * 255 / w);
}

bool writeBmp(std::FILE *f, int w, int h)
{
    const uint32_t stride = (uint32_t(w) * 3 + 3) & ~3u;
    const uint32_t size = stride * uint32_t(h);
    std::fputs("BM", f);
    put32(f, 54 + size);
    put32(f, 0);
    put32(f, 54);
    put32(f, 40);
    put32(f, uint32_t(w));
    put32(f, uint32_t(h));
    put16(f, 1);
    put16(f, 24);
    put32(f, 0);
    put32(f, size);
    put32(f, 2835);
    put32(f, 2835);
    put32(f, 0);
    put32(f, 0);
    std::vector<unsigned char> row(stride, 0);
    // Bottom-up: the file's first row is the picture's last.
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            unsigned char rgb[3];
            pixel(x, y, w, h, rgb);
            row[size_t(x) * 3] = rgb[2];
            row[size_t(x) * 3 + 1] = rgb[1];
            row[size_t(x) * 3 + 2] = rgb[0];
        }
        std::fwrite(row.data(), 1, stride, f);
    }
    return true;
}

uint32_t crc32(const unsigned char *p, size_t n, uint32_t crc = 0)
{
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void chunk(std::FILE *f, const char *type, const std::vector<unsigned char> &data)
{
    std::vector<unsigned char> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    std::vector<unsigned char> head;
    putBig32(head, uint32_t(data.size()));
    std::fwrite(head.data(), 1, head.size(), f);
    std::fwrite(body.data(), 1, body.size(), f);
    std::vector<unsigned char> tail;
    putBig32(tail, crc32(body.data(), body.size()));
    std::fwrite(tail.data(), 1, tail.size(), f);
}

bool writePng(std::FILE *f, int w, int h)
{
    std::fwrite("\x89PNG\r\n\x1a\n", 1, 8, f);
    std::vector<unsigned char> ihdr;
    putBig32(ihdr, uint32_t(w));
    putBig32(ihdr, uint32_t(h));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0}); // 8-bit RGB
    chunk(f, "IHDR", ihdr);
    std::vector<unsigned char> raw;
    raw.reserve(size_t(h) * (size_t(w) * 3 + 1));
    for (int y = 0; y < h; ++y) {
        raw.push_back(0); // no filter
        for (int x = 0; x < w; ++x) {
            unsigned char rgb[3];
            pixel(x, y, w, h, rgb);
            raw.insert(raw.end(), rgb, rgb + 3);
        }
    }
    // A zlib stream of stored blocks.
    std::vector<unsigned char> z = {0x78, 0x01};
    uint32_t a = 1, b = 0;
    for (const unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    for (size_t at = 0; at < raw.size() || at == 0;) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.insert(z.end(), {uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)});
        z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
        at += n;
        if (n == 0)
            break;
    }
    putBig32(z, (b << 16) | a);
    chunk(f, "IDAT", z);
    chunk(f, "IEND", {});
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    const int w = std::atoi(argv[1]), h = std::atoi(argv[2]);
    if (w <= 0 || h <= 0)
        return 2;
    std::FILE *f = std::fopen(argv[3], "wb");
    if (!f)
        return 1;
    const std::string name = argv[3];
    const bool png = name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0;
    if (png)
        writePng(f, w, h);
    else
        writeBmp(f, w, h);
    return std::fclose(f) == 0 ? 0 : 1;
}
