#pragma once
// The program's version, as the build declares it (the project version in CMakeLists.txt).
#include <QString>

QString ProgramVersion();
