#include "render/Fonts.h"
#include <QFont>
#include <QFontDatabase>
#include <QStringList>
#include <mutex>

namespace {
const QString kSong = QStringLiteral("宋体");

bool FamilyKnown(const QString& family) {
    // A name that already has substitutes counts as known, so the Song names pass once
    // registration has run.
    return QFontDatabase::hasFamily(family) || !QFont::substitutes(family).isEmpty();
}
} // namespace

void RegisterFontSubstitutes() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Song-style first; the sans faces only if the serif one is missing.
        const QStringList faces = {
            QStringLiteral("Noto Serif CJK SC"),   QStringLiteral("Noto Serif CJK"),
            QStringLiteral("Source Han Serif SC"), QStringLiteral("AR PL UMing CN"),
            QStringLiteral("Noto Sans CJK SC"),    QStringLiteral("WenQuanYi Zen Hei")};
        for (const QString& name :
             {kSong, QStringLiteral("SimSun"), QStringLiteral("新宋体"), QStringLiteral("NSimSun")})
            if (!QFontDatabase::hasFamily(name)) QFont::insertSubstitutions(name, faces);
    });
}

QString MarkFamily(const QString& name) {
    RegisterFontSubstitutes();
    QString family = name;
    family.remove(QLatin1Char('@')); // vertical-writing names of the desktop font list
    // Trimmed only for the test; a known name is returned with its spaces as given.
    if (family.trimmed().isEmpty() || !FamilyKnown(family)) return kSong;
    return family;
}

QString PlainFamily(const QString& family) {
    const qsizetype open = family.lastIndexOf(QLatin1String(" ["));
    // open <= 0 keeps a name that starts with " [", so the result is never emptied to nothing.
    if (open <= 0 || !family.endsWith(u']')) return family;
    return family.left(open).trimmed();
}
