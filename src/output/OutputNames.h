#pragma once
// Output names, folders, collisions and backup names. Naming and path rules are pure: they take a "does this
// path exist" function, so a table of cases runs without a disk. Paths use '/'; folders returned end in '/'.
#include "output/OutputOptions.h"
#include <QString>
#include <functional>

using TPathExists = std::function<bool(const QString&)>;
// The real file system: true when anything (file, folder, link) has this name.
bool PathExistsOnDisk(const QString& path);

// Every run of '#' at least as long as the serial's digits gets the serial right-aligned
// in it, zeros to its left; shorter runs stay. "IMG_###",7 -> "IMG_007"; "A##B###",5 -> "A05B005".
QString FillSerial(const QString& rule, const QString& serial);

// The output file name (no folder): extension by UDSuffix, its letter case by RExtend,
// then the source name or the rule with `serial` and "【文件原名】" filled in.
// Any non-negative serial is taken as it is: a run counting past 99999 (the highest the
// option holds) gets 100000 and on where a run of '#' is long enough, and a shorter run
// stays '#' (the collision rule then keeps such outputs apart).
QString BuildOutputName(const QString& source, int format, const TOutputOptions& o, int serial);

// The output root for an entry's base folder, with a trailing '/'.
QString GetOutputDir(const QString& baseFolder, const TOutputOptions& o);

// The source's path below its base folder: the base folder (with '/' added) removed as a
// prefix only. A source not below its base folder gives its file name alone.
QString PathBelowBase(const QString& source, const QString& baseFolder);

// The target of an output: output root + path below the base folder, with the file name
// replaced by outputName; with OverrightExist off and the name taken, "x(1).jpg",
// "x(2).jpg" ... Creates nothing.
QString PlanTargetPath(const QString& source, const QString& baseFolder, const QString& outputName,
                       const TOutputOptions& o, const TPathExists& exists);

// The backup name of a source: BakDir + path below the base folder (batch) or + the file
// name (single run); a name already taken becomes "x_bak1.jpg", "x_bak2.jpg" ... Creates nothing.
QString PlanBackupPath(const QString& source, const QString& baseFolder, bool batch, const TOutputOptions& o,
                       const TPathExists& exists);

