#pragma once
// Walking listed folders on disk: the pieces both the row scan and the image enumeration
// share, and the enumeration walk itself.
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

struct TImgFileInfo;

// `folder` + '/' + `name`, without doubling a '/' that the folder already ends with.
QString JoinPath(const QString& folder, const QString& name);

// Fails with a readable message when the folder is missing, is not a folder or cannot be
// listed. Listing a folder that cannot be read yields nothing at all, so this has to be
// asked first or an unreadable folder would pass for an empty one.
bool CheckFolderReadable(const QString& folder, QString& err);

// Remembers the real folders a walk has entered, so that symbolic links leading back into
// a walked folder (or twice to the same one) never send the walk round again.
class TFolderGuard {
  public:
    // True the first time the real folder behind `folder` is seen.
    bool FirstVisit(const QString& folder);

  private:
    QSet<QString> FSeen;
};

// What a walk takes and how it counts.
struct TWalkRules {
    bool CountOnly = false; // count the matches, gather nothing
    bool All = false;       // ignore the remaining budget
    bool InclSubDir = true;
    QStringList Patterns; // a file must match one of them
    QStringList Excludes; // sub-folders never entered (compared ignoring case)
};

// Walks `folder` in the order the file system lists it. Each matching file is counted
// (CountOnly) or appended to `target` with `baseFolder` as its base (the walked folder
// when `baseFolder` is empty), spending one of `remaining` unless All. Sub-folders are
// walked in place of their entry with the depth-0 folder as their base. Stops with
// success when the budget is spent; a folder that cannot be read fails the whole walk.
bool WalkFolder(const QString& folder, const QString& baseFolder, std::vector<TImgFileInfo>& target,
                int depth, QString& err, int& count, int& remaining, const TWalkRules& rules);
