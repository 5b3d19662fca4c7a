#pragma once
// The ordered images of one run, of the preview strip or of the extension changer, taken
// from the stored file list or from one folder on disk. Plain data, no threads, no signals.
#include "filelist/FolderWalk.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <vector>

// One image: its full file name and the base folder whose sub-folder structure the
// output keeps.
struct TImgFileInfo {
    QString IFileName;
    QString IParentPath;

    bool operator==(const TImgFileInfo&) const = default;
};
using PImgFileInfo = TImgFileInfo*;

struct TOptions;

// What an enumeration of the stored list asks for.
struct TListQuery {
    bool InclSubDir = true; // walk the sub-folders of folder rows
    bool All = false;       // every image; else at most DspNum of them
    bool CountOnly = false; // count the images, gather nothing
    int DspNum = 0;
};
// The part of the stored list a batch takes: every marked image with "添加全部图片"
// (UDAddRange), else the first UDDspNum, as the preview strip shows them.
TListQuery BatchListQuery(const TOptions& o);
// The part the preview strip shows: the first UDDspNum.
TListQuery PreviewListQuery(const TOptions& o);

// The folders no listing for a run or the preview walks into: the working folder and the
// backup folder (earlier backups are never stamped). `backupFolder` is empty when sources
// are not backed up; a blank one leaves nothing more out. Spelled with or without '/'.
QStringList ListExclusions(const QString& workDir, const QString& backupFolder);

class TImgFileList {
  public:
    TImgFileList() = default;
    virtual ~TImgFileList() = default;
    TImgFileList(const TImgFileList&) = delete;
    TImgFileList& operator=(const TImgFileList&) = delete;

    void AddFile(const QString& fullName, const QString& parentPath);
    void AddFile(const TImgFileInfo& info);
    void AddExclude(const QString& folder);
    // Replaces every exclusion by `folders`.
    void SetExcludes(const QStringList& folders) { FExcludePathList = folders; }
    void AddExt(const QString& pattern);

    void ClearFileList();
    // Empties the entries; with `all` also the exclusions and the patterns.
    void Clear(bool all);
    // Removes one entry; the current position moves to the one before it.
    void Delete(int index);

    int GetFileCount() const { return static_cast<int>(FFileList.size()); }
    void SetIndex(int index) { FIndex = index; }
    int GetIndex() const { return FIndex; }

    // The current entry's full name, its folder (with trailing '/'), its name alone and
    // its base folder. Empty when there is no current entry.
    QString GetCurFullFN() const;
    QString GetCurFilePath() const;
    QString GetCurFileName() const;
    QString GetCurParentPath() const;

    // Replaces the entries by copies of `entries`, in order.
    void CopyFileList(const std::vector<TImgFileInfo>& entries);

    const std::vector<TImgFileInfo>& Files() const { return FFileList; }
    const QStringList& ExcludePathList() const { return FExcludePathList; }
    const QStringList& ExtList() const { return FExtList; }

    // The matching images of one folder (patterns and exclusions as set), at most
    // `dspNum` of them unless `all`.
    bool GetFileListFromDir(const QString& folder, bool inclSubDir, bool all, int dspNum, QString& err);

    // The images of the marked rows of the stored list, in row order: file rows as they
    // stand, folder rows walked with their marked patterns. DspNum is one budget for the
    // whole list unless All. A listed folder that cannot be read fails the list (what was
    // gathered before stays). With CountOnly nothing is gathered and `total` receives the
    // number of images; an unreadable listed folder then counts nothing and is named in
    // `err`, and the rows after it are counted all the same.
    bool GetFileListFromDB(const QSqlDatabase& db, const TListQuery& query, int& total, QString& err);
    // The number of images the stored list holds now, as GetFileListFromDB counts them:
    // with `err` set, listed folders that could not be read count nothing. -1 when the
    // list itself could not be read.
    int GetFileCountFromDB(const QSqlDatabase& db, bool inclSubDir, QString& err);

    // The sub-folders below a walked folder that the last enumeration or count passed over
    // because they could not be listed, each once, in the order met.
    const QStringList& SkippedFolders() const { return FMisses.Skipped; }
    // The links to folders below a walked folder that the last enumeration or count did not
    // enter (a listed folder that is itself a link is walked), each once, in the order met.
    const QStringList& LinkedFolders() const { return FMisses.Links; }
    // Image files the last enumeration met whose names are not valid UTF-8 (shown with
    // replacement characters): they cannot be opened and are not in the list.
    const QStringList& BadNames() const { return FMisses.BadNames; }
    // Names of images the last enumeration met that are pipes, sockets or devices (or links
    // to them): never opened, and not in the list.
    const QStringList& NotFiles() const { return FMisses.NotFiles; }
    // Replaces the disk's folder listing (empty: the disk again), for walks that must meet
    // folders that fail.
    void SetFolderLister(TFolderLister lister) { FLister = std::move(lister); }

  private:
    enum class TEnumResult { Done, FolderFailed, StoreFailed };
    TEnumResult Enumerate(const QSqlDatabase& db, const TListQuery& query, int& total, QString& err);
    const TImgFileInfo* Current() const;

    std::vector<TImgFileInfo> FFileList;
    QStringList FExcludePathList;
    QStringList FExtList;
    int FIndex = -1;
    TWalkMisses FMisses;
    TFolderLister FLister;
};
