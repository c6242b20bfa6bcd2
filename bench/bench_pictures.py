#!/usr/bin/python3
"""Peak memory and wall time of the command line reading large pictures.

  bench/bench_pictures.py [BUILD_DIR]

Each picture is named on the command line without a screen and without an
entry in the catalogue: the program decodes it whole (the check made before
anything is asked), then ends, saying that it needs a screen to ask for the
position. The pictures are written with Pillow: 8192×8192 (the most pixels
read) as a 24-bit BMP, an opaque PNG, a PNG with alpha and a JPEG, and a
20000×20000 PNG, which is refused before it is decoded. Prints one line a
picture: its kind, the peak resident memory of the whole process, the wall
time, and the first line the program said.
"""
import os
import subprocess
import sys
import tempfile
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build"
program = os.path.abspath(os.path.join(build, "zentora"))

# Written by a process of its own: a child of this one starts from a copy of
# its memory, which would count in the child's peak.
WRITE = r"""
import struct, sys, zlib
from PIL import Image
folder = sys.argv[1]
im = Image.linear_gradient("L").resize((8192, 8192)).convert("RGB")
im.save(folder + "/bmp24.bmp", "BMP")
im.save(folder + "/png.bmp", "PNG")
im.convert("RGBA").save(folder + "/rgba.bmp", "PNG")
im.save(folder + "/jpeg.bmp", "JPEG")
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
z = zlib.compressobj(9)
row = b"\0" * (1 + 20000 // 8)
idat = b"".join(z.compress(row) for _ in range(20000)) + z.flush()
with open(folder + "/huge.bmp", "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 20000, 20000, 1, 0, 0, 0, 0))
            + chunk(b"IDAT", idat) + chunk(b"IEND", b""))
"""

with tempfile.TemporaryDirectory() as folder:
    subprocess.run([sys.executable, "-c", WRITE, folder], check=True)
    pictures = [("8192×8192 BMP, 24 bits", "bmp24.bmp"), ("8192×8192 PNG", "png.bmp"),
                ("8192×8192 PNG with alpha", "rgba.bmp"), ("8192×8192 JPEG", "jpeg.bmp"),
                ("20000×20000 PNG (refused)", "huge.bmp")]
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["XDG_CONFIG_HOME"] = folder
    env["XDG_STATE_HOME"] = folder
    print(f"{'picture':<28}{'peak MB':>9}{'ms':>8}  said")
    for what, name in pictures:
        path = os.path.join(folder, name)
        start = time.monotonic()
        p = subprocess.Popen([program, path], env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
        said = p.stderr.read().decode(errors="replace").strip().splitlines()
        _, _, usage = os.wait4(p.pid, 0)
        took = (time.monotonic() - start) * 1000
        p.stderr.close()
        print(f"{what:<28}{usage.ru_maxrss / 1024:>9.0f}{took:>8.0f}  {said[-1] if said else ''}")
