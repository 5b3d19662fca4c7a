/*
 * Both functions look at the last character only after checking the text is not empty, so back()
 * is never read on an empty text.
 */
#include "filelist/TrailingChar.h"

QString StripTrailingChar(const QString& text, QChar ch) {
    if (!text.isEmpty() && text.back() == ch) return text.left(text.size() - 1);
    return text;
}

QString AppendTrailingChar(const QString& text, QChar ch) {
    if (!text.isEmpty() && text.back() == ch) return text;
    return text + ch;
}
