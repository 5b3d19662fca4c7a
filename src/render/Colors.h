#pragma once
// Stored colours are desktop colour values: red in the low byte, then green, then blue.
// Negative values name system colours (the low byte is the index into the system table).
#include <QRgb>
#include <QtGlobal>

// The red/green/blue of a stored colour, resolving system colours.
QRgb StoredColorRgb(qint32 color);

// A stored colour with an alpha 0..255 (clamped) as an ARGB word.
QRgb MakeArgb(qint32 color, int alpha);
