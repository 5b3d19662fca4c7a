#include "store/ProgramStore.h"
#include "store/DataMod.h"
#include "support/AppPaths.h"
#include <QDir>
#include <QFileInfo>

QString ProgramStorePath() {
    return GetAppDir() + kDbFileName;
}

bool OpenProgramStore(TDm& dm, TStoreOpening how, bool& created, QString& err) {
    err.clear();
    const QString db = ProgramStorePath();
    created = false;
    if (how == TStoreOpening::AsItIs) return dm.OpenDatabase(db, err);
    created = !QFileInfo::exists(db);
    if (!dm.PrepareDatabase(db, err)) return false;
    // The working folder of the runs; a folder that cannot be made shows up where it is used.
    QDir().mkpath(GetAppDir() + QStringLiteral("Images/"));
    return true;
}

QString FreshStoreNote() {
    return QStringLiteral("程序文件夹中还没有数据库，已新建：%1")
        .arg(QDir::toNativeSeparators(ProgramStorePath()));
}
