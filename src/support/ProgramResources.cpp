/*
 * Locates files shipped under res/, checking the program folder and then the executable's folder.
 */
#include "support/ProgramResources.h"

#include "support/AppPaths.h"

#include <QCoreApplication>
#include <QFileInfo>

QString FindProgramResource(const QString& relative) {
    const QString inHome = GetAppDir() + QStringLiteral("res/") + relative;
    if (QFileInfo::exists(inHome)) return inHome;
    const QString besideExe = QCoreApplication::applicationDirPath() + QStringLiteral("/res/") + relative;
    if (QFileInfo::exists(besideExe)) return besideExe;
    return inHome;
}

QUrl HelpPageUrl(const QString& anchor) {
    QUrl url = QUrl::fromLocalFile(FindProgramResource(QStringLiteral("help.html")));
    // Strips one leading '#', since setFragment adds its own.
    url.setFragment(anchor.startsWith(u'#') ? anchor.mid(1) : anchor);
    return url;
}
