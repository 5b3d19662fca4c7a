#pragma once
// Image file pieces written by hand for tests that need bytes no encoder writes: a JPEG
// marker segment, a PNG chunk with its CRC.
#include <QByteArray>
#include <QtEndian>
#include <initializer_list>
#include <zlib.h>

inline QByteArray RawBytes(std::initializer_list<int> bytes) {
    QByteArray out;
    for (int b : bytes)
        out.append(char(b));
    return out;
}

// One JPEG segment: marker, big-endian length (2 + payload) and payload.
inline QByteArray JpegSegment(int marker, const QByteArray& payload) {
    const int length = 2 + int(payload.size());
    return RawBytes({0xFF, marker, length >> 8, length & 0xFF}) + payload;
}

// One PNG chunk: length, type, data and the CRC of type and data.
inline QByteArray PngChunk(const char* type, const QByteArray& data) {
    QByteArray c(4, 0);
    qToBigEndian<quint32>(quint32(data.size()), c.data());
    c += QByteArray(type, 4) + data;
    const QByteArray body = c.mid(4);
    QByteArray crc(4, 0);
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))), crc.data());
    return c + crc;
}
