#pragma once
#include <QString>
#include <QUrl>

// A file under res/ (skins, the help page): the program folder's copy first, then the one
// beside the executable, so a program folder kept elsewhere still finds what ships with it.
// Returns the program folder's name when neither exists.
QString FindProgramResource(const QString& relative);

// The local help page at an anchor such as "Formatandextension" (a leading '#' is allowed).
QUrl HelpPageUrl(const QString& anchor);
