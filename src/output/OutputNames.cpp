#include "output/OutputNames.h"

#include "support/FileNames.h"
#include "support/ImagePatterns.h"
#include "support/TextUtil.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kTitlePlaceholder = QStringLiteral("【文件原名】");

// The extension of each output format; kept here so that naming does not wait on the
// encoders. Anything that is not one of the five others is written as JPEG.
QString ExtensionOfFormat(int format) {
    switch (format) {
    case 3:
        return QStringLiteral(".gif");
    case 4:
        return QStringLiteral(".bmp");
    case 5:
        return QStringLiteral(".png");
    case 10:
        return QStringLiteral(".tif");
    case 11:
        return QStringLiteral(".webp");
    default:
        return QStringLiteral(".jpg");
    }
}

// The text from its first dot to the end, or the whole text with a dot in front.
QString FromFirstDot(const QString& text) {
    const qsizetype dot = text.indexOf(u'.');
    return dot < 0 ? QStringLiteral(".") + text : text.mid(dot);
}

QString ChosenExtension(const TOutputOptions& o, int format) {
    switch (o.UDSuffix) {
    case 1: {
        // Same bounds as the combo box applies when the options are shown.
        // The items of cbbOtherSuffixIndex, in list order.
        const QStringList& items = OutputSuffixPatterns();
        const int n = int(items.size());
        const int i = o.OtherSuffixIndex < 0 ? 0 : o.OtherSuffixIndex >= n ? n - 1 : o.OtherSuffixIndex;
        return FromFirstDot(items[i]);
    }
    case 2:
        return FromFirstDot(o.UserSuffix.trimmed());
    default:
        return ExtensionOfFormat(format);
    }
}

// Case changes touch the ASCII letters only, so no other character is ever altered.
QString AsciiUpper(QString s) {
    for (QChar& c : s)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - u'a' + u'A');
    return s;
}

QString AsciiLower(QString s) {
    for (QChar& c : s)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() - u'A' + u'a');
    return s;
}

bool OnlyCapitals(QStringView s) {
    for (QChar c : s)
        if (c < u'A' || c > u'Z') return false;
    return true; // an empty extension counts as capitals
}

// Paths on disk split at '/' only: on this system '\' and ':' are ordinary name characters.
QString NamePart(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString FolderPart(const QString& path) {
    return path.left(path.lastIndexOf(u'/') + 1);
}

QString WithSlash(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// name -> name + tag + its extension: "x.jpg" with "(1)" gives "x(1).jpg".
QString TaggedName(const QString& name, const QString& tag) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name + tag : name.left(dot) + tag + name.mid(dot);
}

// The first free name among folder + tagged(name, n) for n = 1, 2, ...
QString FirstFreeName(const QString& folder, const QString& name, const QString& before, const QString& after,
                      const TPathExists& exists) {
    for (qint64 n = 1;; ++n) {
        const QString candidate = folder + TaggedName(name, before + QString::number(n) + after);
        if (!exists(candidate)) return candidate;
    }
}

} // namespace

bool PathExistsOnDisk(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink(); // a dangling link still takes the name
}

QString FillSerial(const QString& rule, const QString& serial) {
    QString out = rule;
    const qsizetype digits = serial.size();
    if (digits == 0) return out;
    qsizetype end = out.size();
    while (end > 0) {
        if (out[end - 1] != u'#') {
            --end;
            continue;
        }
        qsizetype start = end;
        while (start > 0 && out[start - 1] == u'#')
            --start;
        // The serial ends where the run ends; the rest of the run to its left is zeros.
        if (end - start >= digits) {
            for (qsizetype i = start; i < end - digits; ++i)
                out[i] = u'0';
            for (qsizetype i = 0; i < digits; ++i)
                out[end - digits + i] = serial[i];
        }
        end = start;
    }
    return out;
}

QString BuildOutputName(const QString& source, int format, const TOutputOptions& o, int serial) {
    QString ext = ChosenExtension(o, format);
    if (o.RExtend == 1) {
        ext = AsciiUpper(ext);
    } else if (o.RExtend == 2) {
        ext = AsciiLower(ext);
    } else {
        // The source's own extension, from its file name only: a dot in a folder name says
        // nothing about the file.
        const QString srcExt = GetFileExtNoQuery(NamePart(source), true).trimmed();
        ext = OnlyCapitals(srcExt) ? AsciiUpper(ext) : AsciiLower(ext);
    }

    const QString fileName = NamePart(source);
    const QString title = RemoveFileExt(fileName); // a name without a dot is kept whole
    if (o.UDRename) return title + ext;

    // Serial first, so '#' in the file title put in afterwards is left alone. The title is
    // the source's own, also when the new extension holds dots of its own (".y.z").
    QString rule = FillSerial(o.RRule, QString::number(serial));
    rule = ReplaceAllText(rule, kTitlePlaceholder, title, false);
    return rule + ext;
}

QString GetOutputDir(const QString& baseFolder, const TOutputOptions& o) {
    return WithSlash(o.UDExportDir ? baseFolder : o.ExportOtherDir);
}

QString PathBelowBase(const QString& source, const QString& baseFolder) {
    // Compared on cleaned paths, so "a/../" or "//" cannot lead out of the base folder and
    // a folder name that recurs further down is never taken for the base.
    const QString src = QDir::cleanPath(source);
    const QString base = WithSlash(QDir::cleanPath(baseFolder));
    if (!baseFolder.isEmpty() && src.startsWith(base) && src.size() > base.size())
        return src.mid(base.size());
    return NamePart(src);
}

QString PlanTargetPath(const QString& source, const QString& baseFolder, const QString& outputName,
                       const TOutputOptions& o, const TPathExists& exists) {
    const QString folder = FolderPart(GetOutputDir(baseFolder, o) + PathBelowBase(source, baseFolder));
    const QString target = folder + outputName;
    if (o.OverrightExist || !exists(target)) return target;
    return FirstFreeName(folder, outputName, QStringLiteral("("), QStringLiteral(")"), exists);
}

QString PlanBackupPath(const QString& source, const QString& baseFolder, bool batch, const TOutputOptions& o,
                       const TPathExists& exists) {
    const QString root = WithSlash(o.BakDir);
    const QString path = root + (batch ? PathBelowBase(source, baseFolder) : NamePart(source));
    // An existing backup is never overwritten: the next free "_bakN" name is taken.
    if (!exists(path)) return path;
    return FirstFreeName(FolderPart(path), NamePart(path), QStringLiteral("_bak"), QString(), exists);
}
