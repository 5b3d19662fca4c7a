#!/usr/bin/env python3
# make_photo.py OUT W H SEED: a noisy RGB PNG (noise, so that the files are not tiny)
import random, struct, sys, zlib
out, w, h, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
rnd = random.Random(seed)
rows = bytearray()
for y in range(h):
    rows.append(0)
    rows += bytes(rnd.getrandbits(8) if x % 3 else (seed * 37) & 255 for x in range(w * 3))
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(bytes(rows), 1)) + chunk(b'IEND', b'')
open(out, 'wb').write(png)
