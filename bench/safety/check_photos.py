#!/usr/bin/env python3
# check_photos.py ORIGDIR PHOTODIR [strict]: every original photo is in PHOTODIR at least once
# (as itself, or as an output whose stamp record names its digest). With strict: exactly once,
# stamped once, and nothing else in the folder. Reads the records of JPEG and PNG outputs.
import hashlib, os, sys, struct
def digest(b): return hashlib.blake2b(b, digest_size=32).digest()
def record(b):
    if b[:8] == b'\x89PNG\r\n\x1a\n':
        i = 8
        while i + 8 <= len(b):
            n = struct.unpack('>I', b[i:i+4])[0]; t = b[i+4:i+8]; d = b[i+8:i+8+n]
            if t == b'tEXt' and d.startswith(b'QuillmarkStamp\0'):
                f = d[len(b'QuillmarkStamp\0'):].decode().split(';')
                return bytes.fromhex(f[2]), bytes.fromhex(f[3])
            if t == b'IDAT': return None
            i += 12 + n
        return None
    if b[:2] != b'\xff\xd8': return None
    i = 2
    while i + 4 <= len(b):
        if b[i] != 0xff: return None
        m = b[i+1]
        if m in (0xda, 0xd9): return None
        n = struct.unpack('>H', b[i+2:i+4])[0]
        seg = b[i+4:i+2+n]
        if m == 0xe9 and seg.startswith(b'QuillmarkStamp\0'):
            f = seg[len(b'QuillmarkStamp\0'):].decode().split(';')
            return bytes.fromhex(f[2]), bytes.fromhex(f[3])
        i += 2 + n
    return None
orig = {digest(open(os.path.join(sys.argv[1], f), 'rb').read()): f for f in os.listdir(sys.argv[1])}
strict = len(sys.argv) > 3
count = {d: 0 for d in orig}
problems = []
for f in sorted(os.listdir(sys.argv[2])):
    p = os.path.join(sys.argv[2], f)
    if not os.path.isfile(p):
        problems.append('not a file: ' + f); continue
    b = open(p, 'rb').read()
    d = digest(b)
    if d in orig:
        count[d] += 1
        if strict: problems.append('unstamped: ' + f)
        continue
    r = record(b)
    if r is None:
        problems.append('unknown file: %s (%d bytes)' % (f, len(b))); continue
    if r[0] not in orig:
        problems.append('stamped twice: ' + f); continue
    count[r[0]] += 1
for d, n in count.items():
    if n == 0: problems.append('LOST: ' + orig[d])
    if strict and n > 1: problems.append('twice: %s x%d' % (orig[d], n))
print('OK' if not problems else '; '.join(problems))
sys.exit(1 if any(p.startswith('LOST') for p in problems) or (strict and problems) else 0)
