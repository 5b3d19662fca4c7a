#pragma once
// Folders a walk passed over because they could not be read, as a status text's tip.
#include <QString>
#include <QStringList>

// "无法读取的文件夹：" and each folder in full on a line of its own; empty for none.
QString SkippedFoldersTip(const QStringList& folders);
