#pragma once
// Skins are Qt style sheets shipped as res/<name>.skinres; item 0 is the plain look.
#include <QString>
#include <QStringList>

class QApplication;

QStringList SkinNames();
QString FindSkinFile(const QString& name);
// Applies item `index`; on a missing or unreadable file the plain look stays and `err`
// carries the reason. Returns true when the chosen look is on.
bool ApplySkin(QApplication& app, int index, QString& err);
