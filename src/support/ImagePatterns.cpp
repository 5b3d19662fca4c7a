#include "support/ImagePatterns.h"

const QStringList& ImagePatternGroups() {
    static const QStringList groups{QStringLiteral("*.jpg;*.jpeg"), QStringLiteral("*.gif"),
                                    QStringLiteral("*.bmp"),        QStringLiteral("*.png"),
                                    QStringLiteral("*.tbi"),        QStringLiteral("*.ali")};
    return groups;
}

QString ImagePatterns() {
    return ImagePatternGroups().join(u';');
}

const QStringList& OutputSuffixPatterns() {
    static const QStringList suffixes{
        QStringLiteral("*.jpg"),  QStringLiteral("*.jpeg"), QStringLiteral("*.gif"),
        QStringLiteral("*.bmp"),  QStringLiteral("*.png"),  QStringLiteral("*.tif"),
        QStringLiteral("*.tiff"), QStringLiteral("*.tbi"),  QStringLiteral("*.ali")};
    return suffixes;
}
