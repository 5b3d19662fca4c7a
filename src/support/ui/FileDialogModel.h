#pragma once
// What the file dialogs show for each entry. Qt's file model words the size, type and date
// columns by the system locale (English under "C": "Folder", "JPEG image", "1.95 KiB",
// "14 Dec 2026") and sorts names by code unit (img1, img10, img2). This model sits between
// it and the dialog's views and says it all in Chinese, in the file list's own order.
#include <QCollator>
#include <QDateTime>
#include <QSortFilterProxyModel>
#include <QString>

class QFileSystemModel;

// "0 字节", "1023 字节", "1 KB", "1.5 MB", "320 KB": bytes below 1 KB, else the largest
// unit that keeps the value under 1024; one decimal below 10, a whole ".0" dropped.
QString FileDialogSizeText(qint64 bytes);

// "文件夹" for a folder; otherwise by the name's extension: "JPG 图片" for a picture,
// "JSON 文件" for anything else, "文件" with no extension.
QString FileDialogTypeText(const QString& name, bool isDir);

// "2024-03-05 14:07" in local time; empty when unknown.
QString FileDialogDateText(const QDateTime& when);

class TFileDialogModel : public QSortFilterProxyModel {
  public:
    explicit TFileDialogModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  protected:
    // Folders first, then by the column: name, size, type or date, equal ones by name.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

  private:
    const QFileSystemModel* Files() const;
    int CompareNames(const QModelIndex& left, const QModelIndex& right) const;

    QCollator FCollator;
};
