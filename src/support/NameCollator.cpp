#include "support/NameCollator.h"

#include <QLocale>

QCollator MakeNameCollator() {
    QLocale locale;
    // The "C" locale compares code units and knows no numbers; the program speaks Chinese.
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::Chinese, QLocale::China);
    QCollator collator(locale);
    collator.setNumericMode(true);
    return collator;
}

int CompareNames(const QCollator& collator, const QString& a, const QString& b) {
    const int c = collator.compare(a, b);
    if (c != 0) return c;
    return a.compare(b);
}
