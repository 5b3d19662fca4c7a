/*
 * Lists the skins and applies one to the application. ApplySkin first resets to the Fusion style
 * with an empty style sheet. For an index above 0 it then loads the named .skinres file, found
 * through FindProgramResource, as the style sheet.
 */
#include "app/ui/Skins.h"

#include "support/ProgramResources.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStyleFactory>

QStringList SkinNames() {
    return {QStringLiteral("Office风格"), QStringLiteral("SpringTime"), QStringLiteral("Summer2008"),
            QStringLiteral("Xmas2008Blue"), QStringLiteral("Valentine")};
}

QString FindSkinFile(const QString& name) {
    return FindProgramResource(name + QStringLiteral(".skinres"));
}

bool ApplySkin(QApplication& app, int index, QString& err) {
    err.clear();
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
    app.setStyleSheet(QString());
    const QStringList names = SkinNames();
    // Index 0, a negative index and an out-of-range index all keep the plain look and count as
    // success.
    if (index <= 0 || index >= names.size()) return true;
    QFile f(FindSkinFile(names[index]));
    if (!f.exists()) {
        err = QStringLiteral("文件【%1】不存在").arg(QDir::toNativeSeparators(f.fileName()));
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        err = f.errorString();
        return false;
    }
    app.setStyleSheet(QString::fromUtf8(f.readAll()));
    return true;
}
