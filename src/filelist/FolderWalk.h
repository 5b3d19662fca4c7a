#pragma once
// Walking listed folders on disk: the pieces both the row scan and the image enumeration
// share, and the enumeration walk itself.
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QCollator;
struct TImgFileInfo;

// `folder` + '/' + `name`, without doubling a '/' that the folder already ends with.
QString JoinPath(const QString& folder, const QString& name);

// Fails with a readable message when the folder is missing, is not a folder or cannot be
// listed. Listing a folder that cannot be read yields nothing at all, so this has to be
// asked first or an unreadable folder would pass for an empty one.
bool CheckFolderReadable(const QString& folder, QString& err);

// One entry of a folder listing ("." and ".." are never listed).
struct TFolderEntry {
    QString Name;
    bool IsDir = false;  // a folder, or a link to one
    bool IsFile = false; // a plain file, or a link to one
    bool IsLink = false; // the entry itself is a symbolic link (IsDir / IsFile say where it leads)
    // A pipe, socket or device, or a link to one: never opened, as opening a pipe waits for
    // a writer that may never come.
    bool IsSpecial = false;
    // The name on disk is not valid UTF-8: Name shows it with replacement characters, and
    // nothing can be opened by that name. Such entries are reported, never passed over.
    bool BadName = false;
};

// Lists one folder, hidden and system entries included, in any order. False with a
// readable message when the folder cannot be listed.
using TFolderLister =
    std::function<bool(const QString& folder, std::vector<TFolderEntry>& entries, QString& err)>;

// The lister of the disk.
bool ListFolderOnDisk(const QString& folder, std::vector<TFolderEntry>& entries, QString& err);

// Puts names in the order a file manager shows them: by the user's language (Chinese
// when the system names none), ignoring case first, and runs of digits by their value,
// so "img2" comes before "img10". One sorter is meant to serve a whole walk.
class TNameOrder {
  public:
    TNameOrder();
    ~TNameOrder();
    TNameOrder(const TNameOrder&) = delete;
    TNameOrder& operator=(const TNameOrder&) = delete;

    void Sort(std::vector<TFolderEntry>& entries) const;
    void Sort(QStringList& names) const;

  private:
    std::unique_ptr<QCollator> FCollator;
};

// Remembers the real folders a walk has entered, so that none is walked twice (a folder
// mounted a second time below itself, a lister that hands out links as folders).
class TFolderGuard {
  public:
    // True the first time the real folder behind `folder` is seen.
    bool FirstVisit(const QString& folder);

  private:
    QSet<QString> FSeen;
};

// What a visit to one file asks of the walk.
enum class TVisit { Go, Stop, Fail };

// The walk both the enumeration and the row scan use: the entries of each folder in name
// order, a sub-folder walked in place of its entry. The folder a walk starts from must be
// listable; a sub-folder that cannot be listed (a disk's lost+found, one that went away
// meanwhile) is passed over and remembered, so one such folder never costs the rest.
// Links to folders below the starting folder are never entered, as the usual command-line
// tools do: a link may lead anywhere, and an in-place run inside it would write and delete
// outside the folder the user chose. They are remembered like the unreadable ones. The
// starting folder itself is walked as given, link or not: the user named it.
class TFolderWalker {
  public:
    // Receives the file's name, its full name and the base folder it belongs to.
    using TOnFile = std::function<TVisit(const QString& name, const QString& full, const QString& base)>;

    // `lister` empty: the disk. `excludes`: sub-folders never entered (compared ignoring
    // case); the starting folder is walked whatever they say.
    TFolderWalker(bool inclSubDir, const QStringList& excludes, TFolderLister lister = {});

    // Walks `folder`; files get `base` as their base folder, or the walked folder when it
    // is empty, and sub-folders the depth-0 folder. False (with `err`) when the starting
    // folder cannot be listed or a visit failed; a Stop ends the walk with success.
    bool Walk(const QString& folder, const QString& base, int depth, const TOnFile& onFile, QString& err);

    // The sub-folders passed over because they could not be listed (or their names are
    // not valid UTF-8), in the order met.
    const QStringList& Skipped() const { return FSkipped; }
    // The links to folders met below the starting folder and not entered, in the order met.
    const QStringList& Links() const { return FLinks; }
    // Files met whose names are not valid UTF-8 (shown with replacement characters); they
    // are not visited.
    const QStringList& BadNames() const { return FBadNames; }
    // Pipes, sockets and devices (or links to them) met; they are not visited.
    const QStringList& NotFiles() const { return FNotFiles; }

  private:
    TVisit WalkOne(const QString& folder, const QString& base, int depth, bool top, const TOnFile& onFile,
                   QString& err);
    bool IsExcluded(const QString& sub) const;

    bool FInclSubDir;
    QStringList FExcludes;
    TFolderLister FLister;
    TNameOrder FOrder;
    TFolderGuard FGuard;
    QStringList FSkipped;
    QStringList FLinks;
    QStringList FBadNames;
    QStringList FNotFiles;
};

// What a walk takes and how it counts.
struct TWalkRules {
    bool CountOnly = false; // count the matches, gather nothing
    bool All = false;       // ignore the remaining budget
    bool InclSubDir = true;
    QStringList Patterns; // a file must match one of them
    QStringList Excludes; // sub-folders never entered (compared ignoring case)
    TFolderLister Lister; // empty: the disk
};

// What walks met but could not put in a list, each name once, in the order met.
struct TWalkMisses {
    QStringList Skipped;  // sub-folders that could not be listed
    QStringList Links;    // links to folders, not entered
    QStringList BadNames; // matching files whose names are not valid UTF-8
    QStringList NotFiles; // matching names that are pipes, sockets or devices (or links to them)

    void Clear() { *this = TWalkMisses(); }
};

// Walks `folder` with TFolderWalker. Each matching file is counted (CountOnly) or
// appended to `target` with `baseFolder` as its base (the walked folder when `baseFolder`
// is empty), spending one of `remaining` unless All. Stops with success when the budget is
// spent. What the walk passed over is added to `misses` when given: the folders even when
// counting, the files only when gathering.
bool WalkFolder(const QString& folder, const QString& baseFolder, std::vector<TImgFileInfo>& target,
                int depth, QString& err, int& count, int& remaining, const TWalkRules& rules,
                TWalkMisses* misses = nullptr);
