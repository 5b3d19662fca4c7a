#pragma once
// The current images: the head of the stored list that the preview strip shows, and the
// count of the whole list that the status bar gives beside it.
#include "filelist/Imgfile.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

struct TCurrentImages {
    bool Listed = false; // false: the list could not be read whole (the reason is in err)
    int Count = -1;      // the images of the whole list; -1 when it could not be counted
    QStringList Skipped; // folders passed over (unreadable, or links to folders), each once
};

// Refills `list` (its exclusions and patterns as set) with the part of the stored list
// `query` asks for, then counts the whole list. The count follows a failed listing too: it
// says how many images are left, and it walks every listed folder to the end, so it meets
// every folder passed over. `alsoSkipped` (folders an add-folder scan passed over) joins
// the folders passed over.
TCurrentImages ListCurrentImages(TImgFileList& list, const QSqlDatabase& db, const TListQuery& query,
                                 const QStringList& alsoSkipped, QString& err);

// Status panel 0: how many images there are (count < 0: unknown, nothing said) and how
// many folders were passed over.
QString CurrentImagesText(int count, bool inclSubDir, int skippedFolders);
