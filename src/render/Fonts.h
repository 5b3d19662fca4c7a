#pragma once
// Font families for text watermarks. Templates name the Song face "宋体" (or "SimSun");
// where no font of that name is installed a Song-style CJK face stands in for it, so
// Chinese text never renders as boxes.
#include <QString>

// Registers the stand-ins for the Song face names. Safe to call more than once; the
// text renderer calls it before its first font, the program at start-up.
void RegisterFontSubstitutes();

// The family a watermark uses: every at sign removed; an empty or unknown name gives
// "宋体".
QString MarkFamily(const QString& name);

// A family as the font list offers it: the foundry tag that the font database adds where
// several foundries make one family ("C059 [urw]", "Nimbus Sans [URW ]") is taken off.
// A stored name that carries a tag still draws: Qt reads the tag as the foundry.
QString PlainFamily(const QString& family);
