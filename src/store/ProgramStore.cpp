#include "store/ProgramStore.h"
#include "store/DataMod.h"
#include "support/AppPaths.h"
#include <QDir>
#include <QFileInfo>

bool PrepareProgramFolder(TDm& dm, bool& created, QString& err) {
    err.clear();
    const QString db = GetAppDir() + kDbFileName;
    created = !QFileInfo::exists(db);
    if (!dm.PrepareDatabase(db, err)) return false;
    // The working folder of the runs; a folder that cannot be made shows up where it is used.
    QDir().mkpath(GetAppDir() + QStringLiteral("Images/"));
    return true;
}

QString FreshStoreNote() {
    return QStringLiteral("程序文件夹中还没有数据库，已新建：%1")
        .arg(QDir::toNativeSeparators(GetAppDir() + kDbFileName));
}
