#!/usr/bin/python3
"""Writes the pictures' corpus into a folder: every kind of file a user may
hold, each with the pixels an independent decoder (Pillow) makes of it, or
the refusal it must meet.

manifest.tsv, one line a case:
  name, file, result, expected, tolerance
result is "Ok" (expected: a binary PPM of the pixels) or the refusal's kind
(expected: words its reason must hold). tolerance is how far a channel may be
from the reference: Pillow widens 5 and 6 bits by v*255/max, truncated, where
repeating the bits comes out one higher for a few values; alpha is rounded
differently by each painter; JPEG's inverse transform may differ by its
build.

Where Pillow reads a kind itself, the file is decoded by it. Where it does
not (odd masks, runs that skip pixels, broken data), the reference is the
same picture written in a kind Pillow does read: the colours the file's
pixels mean, and black for what the file does not give.
"""
import io
import os
import random
import re
import struct
import sys
import zlib

from PIL import Image, ImageOps

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
cases = []
rnd = random.Random(23)

W, H = 13, 7  # odd sizes, so that rows need padding


def source(w=W, h=H, alpha=False):
    im = Image.new("RGBA" if alpha else "RGB", (w, h))
    px = []
    for i in range(w * h):
        c = (rnd.randrange(256), rnd.randrange(256), rnd.randrange(256))
        if alpha:
            c += (rnd.choice([0, 255, rnd.randrange(256)]),)
        px.append(c)
    # the extremes, where widening goes wrong first
    px[0] = (255, 255, 255, 255)[: len(px[0])]
    px[1] = (0, 0, 0, 255)[: len(px[1])]
    im.putdata(px)
    return im


def ppm(name, im):
    path = os.path.join(out, slug(name) + ".ppm")
    im.convert("RGB").save(path, "PPM")
    return os.path.basename(path)


def on_black(im):
    black = Image.new("RGBA", im.size, (0, 0, 0, 255))
    return Image.alpha_composite(black, im.convert("RGBA")).convert("RGB")


def slug(name):
    return re.sub(r"[^A-Za-z0-9.]+", "_", name)


def write(name, data):
    name = slug(name)
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
    return name


def ok(name, file, reference, tolerance=0):
    cases.append((name, file, "Ok", ppm(name, reference), str(tolerance)))


def refused(name, file, result, words):
    cases.append((name, file, result, words, "0"))


def bmp(w, h, bits, pixels, comp=0, palette=b"", masks=b"", info=40, colours=0, topdown=False):
    """A BMP put together field by field."""
    if info == 12:
        hdr = struct.pack("<IHHHH", 12, w, h, 1, bits)
    else:
        hdr = struct.pack("<IiiHHIIiiII", info, w, -h if topdown else h, 1, bits, comp,
                          len(pixels), 2835, 2835, colours, 0)
        if info == 40:
            hdr += masks
        else:
            hdr = (hdr + masks).ljust(info, b"\0")
    off = 14 + len(hdr) + len(palette)
    return b"BM" + struct.pack("<IHHI", off + len(pixels), 0, 0, off) + hdr + palette + pixels


def stride(w, bits):
    return ((w * bits + 31) // 32) * 4


def rows_of(w, h, bits, value_at, topdown=False):
    """Packed rows, bottom row first unless top-down; value_at(x, y) is the
    pixel's stored value."""
    data = b""
    for i in range(h):
        y = i if topdown else h - 1 - i
        if bits < 8:
            acc, nbits, row = 0, 0, b""
            for x in range(w):
                acc = (acc << bits) | value_at(x, y)
                nbits += bits
                if nbits == 8:
                    row += bytes([acc])
                    acc, nbits = 0, 0
            if nbits:
                row += bytes([acc << (8 - nbits)])
        else:
            row = b"".join(value_at(x, y).to_bytes(bits // 8, "little") for x in range(w))
        data += row.ljust(stride(w, bits), b"\0")
    return data


def palette_bytes(colours, entry=4):
    return b"".join(bytes([b, g, r] + ([0] if entry == 4 else [])) for r, g, b in colours)


def colours(n):
    return [(rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)) for _ in range(n)]


def indexed(name, bits, count=None, info=40, topdown=False):
    pal = colours(count or (1 << bits))
    idx = [[rnd.randrange(len(pal)) for _ in range(W)] for _ in range(H)]
    data = bmp(W, H, bits, rows_of(W, H, bits, lambda x, y: idx[y][x], topdown),
               palette=palette_bytes(pal, 3 if info == 12 else 4), info=info,
               colours=count or 0, topdown=topdown)
    f = write(name + ".bmp", data)
    ok(name, f, Image.open(os.path.join(out, f)))


def masked(name, bits, masks, comp=3, info=40, alpha_values=None):
    """Pixels whose channels are the source's 8 bits widened or narrowed to
    the masks' widths; the reference is what the masks mean."""
    im = source()
    ref = Image.new("RGB", im.size)
    ref_px = []

    def fit(v, m):
        if m == 0:
            return 0, 0
        shift = (m & -m).bit_length() - 1
        n = bin(m).count("1")
        if n >= 8:  # top 8 bits are v, the rest repeat it
            stored = (v << (n - 8)) | (v >> (16 - n) if n > 8 else 0)
            stored &= (1 << n) - 1
            return stored << shift, v
        stored = v >> (8 - n)
        widened = 0
        s = 8 - n
        while s > -n:
            widened |= stored << s if s >= 0 else stored >> -s
            s -= n
        return stored << shift, widened & 255

    stored = {}
    for y in range(H):
        for x in range(W):
            r, g, b = im.getpixel((x, y))
            pr, er = fit(r, masks[0])
            pg, eg = fit(g, masks[1])
            pb, eb = fit(b, masks[2])
            p = pr | pg | pb
            if len(masks) > 3 and masks[3]:
                p |= masks[3]  # opaque
            stored[(x, y)] = p
            ref_px.append((er, eg, eb))
    ref.putdata(ref_px)
    mask_bytes = b"".join(struct.pack("<I", m) for m in masks)
    data = bmp(W, H, bits, rows_of(W, H, bits, lambda x, y: stored[(x, y)]), comp=comp,
               masks=mask_bytes, info=info)
    ok(name, write(name + ".bmp", data), ref)


# --- BMP kinds Pillow reads itself -----------------------------------------
indexed("1 bit", 1)
indexed("4 bits", 4)
indexed("8 bits", 8)
indexed("8 bits top down", 8, topdown=True)
indexed("OS/2 1.x 8 bits", 8, info=12)
indexed("OS/2 1.x 4 bits", 4, info=12)

im = source()
write("24_bits.bmp", bmp(W, H, 24, rows_of(W, H, 24, lambda x, y: int.from_bytes(
    bytes(reversed(im.getpixel((x, y)))), "big"))))
ok("24 bits", "24_bits.bmp", Image.open(os.path.join(out, "24_bits.bmp")))
im.save(os.path.join(out, "24_bits_pillow.bmp"))
ok("24 bits written by Pillow", "24_bits_pillow.bmp", im)

# 16 bits: Pillow reads 5-5-5 and 5-6-5; it widens by v*255/31, truncated.
im = source()
def p555(x, y):
    r, g, b = im.getpixel((x, y))
    return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)
def p565(x, y):
    r, g, b = im.getpixel((x, y))
    return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)
write("16_bits_555.bmp", bmp(W, H, 16, rows_of(W, H, 16, p555)))
ok("16 bits 5-5-5", "16_bits_555.bmp", Image.open(os.path.join(out, "16_bits_555.bmp")), 1)
write("16_bits_565.bmp", bmp(W, H, 16, rows_of(W, H, 16, p565), comp=3,
                             masks=struct.pack("<3I", 0xF800, 0x07E0, 0x001F)))
ok("16 bits 5-6-5", "16_bits_565.bmp", Image.open(os.path.join(out, "16_bits_565.bmp")), 1)
# One bit of alpha, set: as opaque as the same pixels without it.
write("16_bits_1555.bmp", bmp(W, H, 16, rows_of(W, H, 16, lambda x, y: p555(x, y) | 0x8000),
                              comp=3, info=56,
                              masks=struct.pack("<4I", 0x7C00, 0x03E0, 0x001F, 0x8000)))
ok("16 bits with one bit of alpha", "16_bits_1555.bmp",
   Image.open(os.path.join(out, "16_bits_555.bmp")), 1)

# 32 bits with alpha (version 5 header): laid on black.
im = source(alpha=True)
def bgra(x, y):
    r, g, b, a = im.getpixel((x, y))
    return a << 24 | r << 16 | g << 8 | b
write("32_bits_alpha.bmp", bmp(W, H, 32, rows_of(W, H, 32, bgra), comp=3, info=124,
                               masks=struct.pack("<4I", 0xFF0000, 0xFF00, 0xFF, 0xFF000000)))
ok("32 bits alpha", "32_bits_alpha.bmp",
   on_black(Image.open(os.path.join(out, "32_bits_alpha.bmp"))), 1)
# Alpha that is zero everywhere: the writer left the fourth byte empty.
write("32_bits_empty_alpha.bmp", bmp(W, H, 32, rows_of(W, H, 32, lambda x, y: bgra(x, y) & 0xFFFFFF),
                                     comp=3, info=124,
                                     masks=struct.pack("<4I", 0xFF0000, 0xFF00, 0xFF, 0xFF000000)))
ok("32 bits alpha zero everywhere", "32_bits_empty_alpha.bmp",
   Image.open(os.path.join(out, "32_bits_empty_alpha.bmp")).convert("RGB"))
write("32_bits_plain.bmp", bmp(W, H, 32, rows_of(W, H, 32, bgra)))
ok("32 bits, fourth byte ignored", "32_bits_plain.bmp",
   Image.open(os.path.join(out, "32_bits_plain.bmp")))

# --- masks Pillow does not read: the reference is what the masks mean -----
masked("16 bits 4-4-4", 16, (0x0F00, 0x00F0, 0x000F))
masked("16 bits 3-3-2", 16, (0x00E0, 0x001C, 0x0003))
masked("32 bits 11-11-10", 32, (0xFFE00000, 0x001FFC00, 0x000003FF))
masked("32 bits 10-10-10-2", 32, (0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000), info=56)
masked("32 bits 10-10-10", 32, (0x3FF00000, 0x000FFC00, 0x000003FF))
masked("32 bits 16-16 wide", 32, (0xFFFF0000, 0x0000FFFF, 0))
masked("32 bits blue-green-red fields", 32, (0x000000FF, 0x0000FF00, 0x00FF0000))
masked("32 bits alpha bit fields (6)", 32, (0xFF0000, 0xFF00, 0xFF, 0xFF000000), comp=6)


# --- runs, short palettes and broken data ----------------------------------
def rle_case(name, four, codes, w, h, grid, count=16):
    """An RLE file of `codes` and its reference: an uncompressed 8-bit BMP of
    `grid` (index per pixel, None for black), decoded by Pillow."""
    pal = [(0, 0, 0)] + colours(count - 1)
    pal[0] = (rnd.randrange(1, 256), 77, 11)  # colour 0 is not black
    data = bmp(w, h, 4 if four else 8, bytes(codes), comp=2 if four else 1,
               palette=palette_bytes(pal + [(0, 0, 0)] * ((16 if four else 256) - len(pal))),
               colours=0)
    f = write(name + ".bmp", data)
    full = pal + [(0, 0, 0)] * (256 - len(pal))
    black = 255
    full[black] = (0, 0, 0)
    ref = bmp(w, h, 8, rows_of(w, h, 8, lambda x, y: black if grid[y][x] is None else grid[y][x]),
              palette=palette_bytes(full))
    ok(name, f, Image.open(io.BytesIO(ref)))


N = None
# rows bottom first in the file; grid is top first
rle_case("RLE8 runs and absolute", False,
         [2, 3, 0, 3, 5, 6, 7, 0, 0, 0, 0, 4, 1, 2, 3, 4, 1, 7, 0, 0, 5, 9, 0, 1],
         5, 3, [[9, 9, 9, 9, 9], [1, 2, 3, 4, 7], [3, 3, 5, 6, 7]])
rle_case("RLE8 delta skips pixels", False,
         [2, 3, 0, 2, 2, 0, 1, 5, 0, 0, 0, 2, 3, 0, 1, 4, 0, 1],
         5, 3, [[N, N, N, N, N], [N, N, N, 4, N], [3, 3, N, N, 5]])
rle_case("RLE8 ends early", False, [5, 4, 0, 0, 2, 6, 0, 1], 5, 3,
         [[N] * 5, [6, 6, N, N, N], [4] * 5])
rle_case("RLE8 stream cut short", False, [5, 4, 0, 0, 3, 6, 0, 3, 1], 5, 3,
         [[N] * 5, [6, 6, 6, N, N], [4] * 5])
rle_case("RLE8 run past the row", False, [9, 4, 0, 0, 2, 6, 0, 1], 5, 2,
         [[6, 6, N, N, N], [4] * 5])
rle_case("RLE8 delta out of the picture", False, [2, 3, 0, 2, 9, 9, 2, 5, 0, 1], 5, 2,
         [[N] * 5, [3, 3, N, N, N]])
rle_case("RLE4 runs and absolute", True,
         [5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 2, 0x9A, 0, 1], 5, 2,
         [[3, 4, 5, 9, 10], [1, 2, 1, 2, 1]])
rle_case("RLE4 delta skips pixels", True, [2, 0x12, 0, 2, 2, 0, 1, 0x30, 0, 1], 5, 1,
         [[1, 2, N, N, 3]])

# Indexes past a short palette are black.
pal = colours(5)
idx = [[rnd.randrange(9) for _ in range(W)] for _ in range(H)]
write("8_bits_past_palette.bmp", bmp(W, H, 8, rows_of(W, H, 8, lambda x, y: idx[y][x]),
                                     palette=palette_bytes(pal), colours=5))
full = pal + [(0, 0, 0)] * 251
ok("8 bits indexes past the palette", "8_bits_past_palette.bmp",
   Image.open(io.BytesIO(bmp(W, H, 8, rows_of(W, H, 8, lambda x, y: idx[y][x]),
                             palette=palette_bytes(full)))))
# An OS/2 file whose palette is shorter than its depth holds: the pixels
# start where the header says, after the short palette.
pal = colours(6)
idx = [[rnd.randrange(6) for _ in range(W)] for _ in range(H)]
write("os2_short_palette.bmp", bmp(W, H, 8, rows_of(W, H, 8, lambda x, y: idx[y][x]),
                                   palette=palette_bytes(pal, 3), info=12))
ok("OS/2 1.x short palette", "os2_short_palette.bmp",
   Image.open(io.BytesIO(bmp(W, H, 8, rows_of(W, H, 8, lambda x, y: idx[y][x]),
                             palette=palette_bytes(pal + [(0, 0, 0)] * 250)))))

# --- kinds that are refused, with their reasons ----------------------------
refused("2 bits", write("2_bits.bmp", bmp(W, H, 2, rows_of(W, H, 2, lambda x, y: 1),
                                          palette=palette_bytes(colours(4)))),
        "Unsupported", "2 ビット")
refused("64 bits", write("64_bits.bmp", bmp(W, H, 64, b"\0" * stride(W, 64) * H)),
        "Unsupported", "64 ビット")
jpeg = io.BytesIO()
source().save(jpeg, "JPEG")
refused("JPEG inside a BMP", write("bmp_jpeg.bmp", bmp(W, H, 0, jpeg.getvalue(), comp=4)),
        "Unsupported", "JPEG を収めた")
png = io.BytesIO()
source().save(png, "PNG")
refused("PNG inside a BMP", write("bmp_png.bmp", bmp(W, H, 0, png.getvalue(), comp=5)),
        "Unsupported", "PNG を収めた")
refused("OS/2 Huffman", write("os2_huffman.bmp", bmp(W, H, 1, b"\0" * 64, comp=3, info=64,
                                                     palette=palette_bytes(colours(2)))),
        "Unsupported", "ハフマン")
refused("OS/2 RLE24", write("os2_rle24.bmp", bmp(W, H, 24, b"\0\1", comp=4, info=64)),
        "Unsupported", "RLE24")
refused("absurd size", write("absurd.bmp", bmp(100000, 100000, 24, b"\0" * 64)),
        "TooLarge", "100000×100000")
good = bmp(W, H, 24, b"\7" * stride(W, 24) * H)
refused("cut short", write("cut_short.bmp", good[:-20]), "Truncated", "途中で切れています")
refused("8 bits without a palette", write("no_palette.bmp", bmp(W, H, 8, b"\1" * stride(W, 8) * H)),
        "Broken", "パレット")
refused("text named .bmp", write("text.bmp", b"just some words\n"), "NotAnImage",
        "画像ファイルではありません")
refused("non-contiguous mask", write("mask_holes.bmp", bmp(W, H, 16, b"\0" * stride(W, 16) * H,
                                                           comp=3, masks=struct.pack("<3I", 0xF0F0, 0x0F00, 0x000F))),
        "Unsupported", "ビットマスク")

# --- other formats, as users have them --------------------------------------
im = source(40, 24)
im.save(os.path.join(out, "photo.png"))
ok("PNG", "photo.png", Image.open(os.path.join(out, "photo.png")))
write("photo_png.bmp", open(os.path.join(out, "photo.png"), "rb").read())
ok("PNG named .bmp", "photo_png.bmp", Image.open(os.path.join(out, "photo.png")))
ima = source(40, 24, alpha=True)
ima.save(os.path.join(out, "alpha.png"))
ok("PNG with alpha", "alpha.png", on_black(Image.open(os.path.join(out, "alpha.png"))), 1)
im.convert("P", palette=Image.ADAPTIVE, colors=16).save(os.path.join(out, "palette.png"))
ok("PNG with a palette", "palette.png", Image.open(os.path.join(out, "palette.png")))

# JPEG: smooth content, rotated by its EXIF orientation (6: turn right).
grad = Image.new("RGB", (48, 32))
grad.putdata([(x * 5, y * 7, 128 + (x - y)) for y in range(32) for x in range(48)])
exif = Image.Exif()
exif[0x0112] = 6
grad.save(os.path.join(out, "rotated.jpg"), "JPEG", quality=95, exif=exif.tobytes())
ok("JPEG rotated by EXIF", "rotated.jpg",
   ImageOps.exif_transpose(Image.open(os.path.join(out, "rotated.jpg"))), 2)
write("rotated_jpg.bmp", open(os.path.join(out, "rotated.jpg"), "rb").read())
ok("JPEG named .bmp", "rotated_jpg.bmp",
   ImageOps.exif_transpose(Image.open(os.path.join(out, "rotated.jpg"))), 2)

im.save(os.path.join(out, "photo.webp"), "WEBP", lossless=True)
ok("WebP", "photo.webp", Image.open(os.path.join(out, "photo.webp")))
frames = [im.convert("P", palette=Image.ADAPTIVE, colors=32), Image.new("RGB", im.size, (9, 200, 9)).convert("P")]
frames[0].save(os.path.join(out, "animated.gif"), save_all=True, append_images=frames[1:], duration=100, loop=0)
ok("GIF first frame", "animated.gif", Image.open(os.path.join(out, "animated.gif")).convert("RGB"))
im.save(os.path.join(out, "photo.tif"), "TIFF", compression="tiff_lzw")
ok("TIFF", "photo.tif", Image.open(os.path.join(out, "photo.tif")))


# 20000×20000, one bit grey: small on disk, 1.6 GB as pixels.
def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


z = zlib.compressobj(9)
row = b"\0" + b"\0" * (20000 // 8)
idat = b"".join(z.compress(row) for _ in range(20000)) + z.flush()
huge = (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 20000, 20000, 1, 0, 0, 0, 0))
        + png_chunk(b"IDAT", idat) + png_chunk(b"IEND", b""))
refused("PNG of 20000×20000", write("huge.png", huge), "TooLarge", "20000×20000")

with open(os.path.join(out, "manifest.tsv"), "w", encoding="utf-8") as f:
    for c in cases:
        f.write("\t".join(c) + "\n")
