#pragma once
// Creating, copying, reading, changing and deleting templates and their watermarks in the
// store, and keeping the current template's lists in memory in step. Operations with an error
// text clear it first and on failure set it to the operation's head text followed by the
// engine's message; values always reach SQL as bound parameters.
#include "store/AllType.h"
#include "store/TemplateState.h"
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

class TDm;

// Field codes of SetAllFontFlags / SetAllImageFlags.
enum TFlagCode : int { fcIsDis = 20, fcIsLoc = 30 };

// The subject of a message for a view kind: "模板", "文字水印", "图片水印", "文件".
QString ViewSubject(TViewKind kind);

// Records from a row of templet, font or img (the current row of a view: view.Record()).
// A missing column or a Null reads as 0, the empty text or false.
TTemplet TempletFromRecord(const QSqlRecord& row);
TFontInfo FontInfoFromRecord(const QSqlRecord& row);
TImagesInfo ImagesInfoFromRecord(const QSqlRecord& row);

// A new template named 模板n with the creation values; its ID, 0 on failure.
qint32 CreateTemplet(TDm& dm, QString& err);
// Deletes a template with its text and image watermarks (all or nothing). Returns the
// neighbouring template's ID (the next one, else the previous one), 0 when none.
qint32 DeleteTemplet(TDm& dm, qint32 id, QString& err);

// Loads the watermarks of a template into the lists (kind 1 text, 2 image, 5 both) in ID
// order; the lists are replaced only when everything was read. The current indexes become -1.
bool ReadMarks(TDm& dm, TTemplateState& st, qint32 temId, TViewKind kind, QString& err);
// Appends the record of one row to its list (nothing when the row does not exist).
bool ReadFontMark(TDm& dm, TTemplateState& st, qint32 id, QString& err);
bool ReadImageMark(TDm& dm, TTemplateState& st, qint32 id, QString& err);

// A new watermark of a template, named 文字n / 图片n (unique within the template), shown and
// unlocked, with the creation values (copyIndex -1) or the values of the record at copyIndex
// in the list. The record is appended to the list. Returns the new ID, 0 on failure.
qint32 CreateFontMark(TDm& dm, TTemplateState& st, qint32 temId, int copyIndex, QString& err);
qint32 CreateImageMark(TDm& dm, TTemplateState& st, qint32 temId, int copyIndex, QString& err);

// Sets IsDis (code 20) and/or IsLoc (code 30) on every watermark of one template; codes[i]
// takes values[i]; other codes are ignored. Only the table changes, not the records in memory.
bool SetAllFontFlags(TDm& dm, qint32 temId, const QList<int>& codes, const QList<bool>& values, QString& err);
bool SetAllImageFlags(TDm& dm, qint32 temId, const QList<int>& codes, const QList<bool>& values,
                      QString& err);

// Deletes one watermark and its record in the list (the current index keeps pointing at the
// same record, or becomes -1). Returns the neighbouring watermark of the same template, 0 when none.
qint32 DeleteFontMark(TDm& dm, TTemplateState& st, qint32 temId, qint32 id, QString& err);
qint32 DeleteImageMark(TDm& dm, TTemplateState& st, qint32 temId, qint32 id, QString& err);

// Writes one field of the current row of the view of `kind` (0 templates, 1 text, 2 image
// watermarks, 3 files) through that view. The caller updates the record in memory.
bool UpdateField(TDm& dm, TViewKind kind, const QString& field, const QVariant& value, QString& err);
// Several columns of the current row in one post, all or none, with UpdateField's head text.
bool UpdateFields(TDm& dm, TViewKind kind, const QList<QPair<QString, QVariant>>& values, QString& err);

// The first prefix+n (n = 1, 2, ...) that no row of `table` has as its name, among the rows
// whose filterField equals filterValue when `filter` is on. Throws TStoreError.
QString MakeUniqueName(TDm& dm, const QString& table, const QString& prefix, bool filter,
                       const QString& filterField, const QVariant& filterValue);
// The ID of the next row after `id` (by ID), else the previous one, else 0; restricted to the
// rows whose filterField equals filterValue when `filter` is on. Throws TStoreError.
qint32 GetNeighbourId(TDm& dm, const QString& table, qint32 id, bool filter, const QVariant& filterValue,
                      const QString& filterField);

// The first position in the list whose record has this ID, else -1.
int FindFontIndex(const TTemplateState& st, qint32 id);
int FindImageIndex(const TTemplateState& st, qint32 id);
