/*
 * Words the file dialog's size, type and date columns in Chinese and orders entries folders first,
 * then by the sorted column, with ties broken by name through a collator. TFileDialogModel is a
 * proxy over Qt's QFileSystemModel: data and headerData replace display text only and leave the
 * name column and other roles to the source, while lessThan reads sizes, dates and names from the
 * source. The type column sorts by the same text that FileDialogTypeText shows.
 */
#include "support/ui/FileDialogModel.h"

#include "support/NameCollator.h"

#include <QFileInfo>
#include <QFileSystemModel>
#include <QLocale>
#include <QMimeDatabase>
#include <cmath>

namespace {

// The columns of Qt's file model.
enum { kNameColumn = 0, kSizeColumn = 1, kTypeColumn = 2, kDateColumn = 3 };

} // namespace

// Example: 1536 bytes is 1.5 after one division, under 9.95, so it keeps one decimal and reads
// "1.5 KB"; 10200 bytes is 9.96, shown whole as "10 KB".
QString FileDialogSizeText(qint64 bytes) {
    if (bytes < 1024) return QStringLiteral("%1 字节").arg(bytes);
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = double(bytes);
    for (size_t u = 0; u < std::size(units); ++u) {
        value /= 1024.0;
        // Rounded as shown, so 1023.97 KB reads "1 MB", never "1024 KB".
        const int decimals = value < 9.95 ? 1 : 0;
        const double scale = decimals ? 10.0 : 1.0;
        const double shown = std::round(value * scale) / scale;
        // Example: 1023.97 KB shows as 1024, so the loop divides again; 0.99997 MB then shows as
        // 1.0 and prints as "1 MB".
        if (shown >= 1024.0 && u + 1 < std::size(units)) continue;
        // The C locale keeps the decimal point a dot, which the ".0" check relies on.
        QString text = QLocale::c().toString(shown, 'f', decimals);
        if (text.endsWith(QStringLiteral(".0"))) text.chop(2);
        return text + u' ' + QLatin1String(units[u]);
    }
    return QString(); // not reached: the last unit always returns
}

QString FileDialogTypeText(const QString& name, bool isDir) {
    if (isDir) return QStringLiteral("文件夹");
    const QString suffix = QFileInfo(name).suffix();
    if (suffix.isEmpty()) return QStringLiteral("文件");
    // By the extension alone: reading every file's head to tell its kind would stall the
    // dialog on a large folder.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    const bool picture = mime.name().startsWith(QStringLiteral("image/"));
    return suffix.toUpper() + (picture ? QStringLiteral(" 图片") : QStringLiteral(" 文件"));
}

QString FileDialogDateText(const QDateTime& when) {
    if (!when.isValid()) return QString();
    // The C locale and a fixed pattern keep the text the same under any system locale.
    return QLocale::c().toString(when.toLocalTime(), QStringLiteral("yyyy-MM-dd hh:mm"));
}

TFileDialogModel::TFileDialogModel(QObject* parent)
    : QSortFilterProxyModel(parent), FCollator(MakeNameCollator()) {}

const QFileSystemModel* TFileDialogModel::Files() const {
    // Null when the source is not a QFileSystemModel; data and lessThan then fall back to the base
    // class.
    return qobject_cast<const QFileSystemModel*>(sourceModel());
}

QVariant TFileDialogModel::data(const QModelIndex& index, int role) const {
    const QFileSystemModel* files = Files();
    if (role != Qt::DisplayRole || !files || !index.isValid() || index.column() == kNameColumn)
        return QSortFilterProxyModel::data(index, role);
    // The name comes from the first column: Qt's fileName() reads the display text of
    // whichever column it is given.
    const QModelIndex source = mapToSource(index.siblingAtColumn(kNameColumn));
    switch (index.column()) {
    case kSizeColumn:
        // Folders get an empty size cell.
        return files->isDir(source) ? QString() : FileDialogSizeText(files->size(source));
    case kTypeColumn:
        return FileDialogTypeText(files->fileName(source), files->isDir(source));
    case kDateColumn:
        return FileDialogDateText(files->lastModified(source));
    default:
        return QSortFilterProxyModel::data(index, role);
    }
}

QVariant TFileDialogModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display titles change; FollowColumnTitles in the dialog reads these for its
    // menu.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        switch (section) {
        case kNameColumn:
            return QStringLiteral("名称");
        case kSizeColumn:
            return QStringLiteral("大小");
        case kTypeColumn:
            return QStringLiteral("类型");
        case kDateColumn:
            return QStringLiteral("修改日期");
        default:
            break;
        }
    }
    return QSortFilterProxyModel::headerData(section, orientation, role);
}

// Takes source indexes, as lessThan passes them.
int TFileDialogModel::CompareNames(const QModelIndex& left, const QModelIndex& right) const {
    const QFileSystemModel* files = Files();
    return ::CompareNames(FCollator, files->fileName(left.siblingAtColumn(kNameColumn)),
                          files->fileName(right.siblingAtColumn(kNameColumn)));
}

bool TFileDialogModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const QFileSystemModel* files = Files();
    if (!files) return QSortFilterProxyModel::lessThan(left, right);
    // Folders before files, as Qt's own model and the desktop's file managers put them.
    const bool leftDir = files->isDir(left), rightDir = files->isDir(right);
    // Returning leftDir puts the folder first in ascending order.
    if (leftDir != rightDir) return leftDir;
    switch (left.column()) {
    case kSizeColumn: {
        const qint64 a = files->size(left), b = files->size(right);
        if (a != b) return a < b;
        break;
    }
    case kTypeColumn: {
        const int c = ::CompareNames(
            FCollator, FileDialogTypeText(files->fileName(left.siblingAtColumn(kNameColumn)), leftDir),
            FileDialogTypeText(files->fileName(right.siblingAtColumn(kNameColumn)), rightDir));
        if (c != 0) return c < 0;
        break;
    }
    case kDateColumn: {
        const QDateTime a = files->lastModified(left), b = files->lastModified(right);
        if (a != b) return a < b;
        break;
    }
    default:
        break;
    }
    // The name column, and any tie in another column, is ordered by name.
    return CompareNames(left, right) < 0;
}
