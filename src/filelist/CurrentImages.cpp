#include "filelist/CurrentImages.h"

TCurrentImages ListCurrentImages(TImgFileList& list, const QSqlDatabase& db, const TListQuery& query,
                                 const QStringList& alsoSkipped, QString& err) {
    TCurrentImages out;
    int total = 0;
    out.Listed = list.GetFileListFromDB(db, query, total, err);
    // The count's own failure leaves it at -1; the listing's message is the one shown.
    QString countErr;
    out.Count = list.GetFileCountFromDB(db, query.InclSubDir, countErr);
    out.Skipped = list.SkippedFolders();
    // Links to folders are not entered: named with the folders passed over.
    for (const QString& f : list.LinkedFolders())
        if (!out.Skipped.contains(f)) out.Skipped << f;
    for (const QString& f : alsoSkipped)
        if (!out.Skipped.contains(f)) out.Skipped << f;
    return out;
}

QString CurrentImagesText(int count, bool inclSubDir, int skippedFolders) {
    QString text;
    if (count >= 0)
        text = (inclSubDir ? QStringLiteral("当前选择的(包含子文件夹)图片共有：")
                           : QStringLiteral("当前选择的图片共有：")) +
               QString::number(count) + QStringLiteral(" 张");
    if (skippedFolders > 0) text += QStringLiteral("（跳过了 %1 个无法读取的文件夹）").arg(skippedFolders);
    return text;
}
