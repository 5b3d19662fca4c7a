/*
 * Keeps the picture patterns in lists built once and shared: the full group list is the first six
 * kinds followed by the later groups, the one-text form joins that list, and the output extensions
 * stand apart.
 */
#include "support/ImagePatterns.h"

const QStringList& ImagePatternGroups() {
    // Appending the later groups here keeps them in both lists, always after the first six.
    static const QStringList groups =
        QStringList{QStringLiteral("*.jpg;*.jpeg"), QStringLiteral("*.gif"), QStringLiteral("*.bmp"),
                    QStringLiteral("*.png"),        QStringLiteral("*.tbi"), QStringLiteral("*.ali")} +
        LaterImagePatternGroups();
    return groups;
}

const QStringList& LaterImagePatternGroups() {
    static const QStringList groups{QStringLiteral("*.heic;*.heif"), QStringLiteral("*.webp"),
                                    QStringLiteral("*.avif"), QStringLiteral("*.tif;*.tiff")};
    return groups;
}

QString ImagePatterns() {
    // Groups already separate their spellings with ';', so the joined text is one flat list.
    return ImagePatternGroups().join(u';');
}

const QStringList& OutputSuffixPatterns() {
    static const QStringList suffixes{
        QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.gif"),  QStringLiteral("*.bmp"),
        QStringLiteral("*.png"), QStringLiteral("*.tif"),  QStringLiteral("*.tiff"), QStringLiteral("*.tbi"),
        QStringLiteral("*.ali"), QStringLiteral("*.webp")};
    return suffixes;
}
