#pragma once
// Simple file operations and recognising an image file by its first bytes.
#include <QByteArray>
#include <QString>

class QIODevice;

// The kind of an image file as told by its first two bytes. The numbers match the
// output format numbers used elsewhere, so gaps (2, 6-9) are deliberate.
enum ImageFileKind : int {
    ikUnknown = 0, // also: no stream, or fewer than 2 bytes
    ikJpeg = 1,    // FF D8
    ikGif = 3,     // "GI"
    ikBmp = 4,     // "BM"
    ikPng = 5,     // 89 50
    ikRiff = 10,   // "RI"
};

// Copies source to target. A missing source counts as success and copies nothing; the
// same file named twice stays in place and counts as success. Otherwise the target's
// folder is made with its parents and the copy goes through the writer of SaveFile.h, so a
// failed copy never leaves a half file behind (nor loses an existing target); err is then
// SysErrorText's. Permissions and modification time follow the source.
bool CopyFileForce(const QString& source, const QString& target, QString& err);
bool CopyFileForce(const QString& source, const QString& target);

// True when fileName is empty or names nothing; otherwise the result of deleting it.
bool DeleteFileIfExists(const QString& fileName, QString& err);
bool DeleteFileIfExists(const QString& fileName);

// True when oldName names nothing; otherwise the result of the rename, which fails (and
// leaves both files alone) when newName already exists. err carries the system's reason.
bool MoveFileIfExists(const QString& oldName, const QString& newName, QString& err);
bool MoveFileIfExists(const QString& oldName, const QString& newName);

// Replaces stream with the whole file. A missing file gives
// "文件【name】不存在，无法打开！"; a file that cannot be read gives the reason.
bool LoadFileToStream(QByteArray& stream, const QString& fileName, QString& err);

// The kind told by the first two bytes. A device is read from position 0 and left at
// position 0 (a sequential device is only peeked at).
ImageFileKind DetectImageKind(const QByteArray& stream);
ImageFileKind DetectImageKind(QIODevice* stream);

// The kind of a file by its first bytes; ikUnknown with err set when it cannot be read.
// Only the first bytes are read, not the whole file.
ImageFileKind GetImageFileKind(const QString& fileName, QString& err);

// File operations that report the system's error code (errno) instead of a text: the
// extension rename shows that code to the user. Each returns true on success; on failure
// `code` is set and nothing the user had is lost.

// Makes `folder` with every missing parent. A file standing where a folder is needed
// gives ENOTDIR.
bool MakeFolderPath(const QString& folder, int& code);

// Copies `source` over `target`, replacing an existing file, through the writer of
// SaveFile.h (a temporary file in the target's folder, synced, renamed into place), so a
// failed copy leaves the old target whole. The target's folder must exist. Mode and times
// follow the source. The same file named twice is left alone and counts as success.
bool CopyFileReplace(const QString& source, const QString& target, int& code);

// Copies `source` to `target` only if no file has that name, not even one that appears
// while the bytes are copied: they go to a temporary file in the target's folder, synced
// to disk, which takes the name by a no-replace link or rename. EEXIST tells that the name
// is taken (nothing written). Mode and times follow the source.
bool CopyFileNoReplace(const QString& source, const QString& target, int& code);

// Moves `oldName` to `newName` and never replaces an existing file, not even one that
// another program creates at the last moment: one atomic no-replace rename (link + unlink
// where the file system cannot do that). Across file systems the bytes are copied into a
// file that must not exist yet and the source is removed only once the copy is complete
// and on disk. A name that differs only in letter case from the file's own name on a
// case-blind file system is renamed. On failure oldName stays where it was; EEXIST tells
// that newName exists.
bool MoveFileNoReplace(const QString& oldName, const QString& newName, int& code);

// The cross-file-system leg of MoveFileNoReplace on its own: the copy is made in a
// temporary file in the new folder and takes the new name only whole and synced (never over
// an existing file); then the source is removed. A kill meanwhile leaves the source and
// nothing under the new name (at worst a temporary that RemoveStaleTempFiles removes).
// Symbolic links are moved as links.
bool MoveFileByCopy(const QString& oldName, const QString& newName, int& code);
