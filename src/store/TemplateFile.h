#pragma once
// A template as one self-contained UTF-8 JSON file, to take it to another program folder:
// a format version, the template's columns, its text and image watermarks with every
// column, and each watermark picture embedded (base64, with its original file name). The
// record field tables drive the columns, so a column added there travels without more code.
#include "store/TemplateState.h"
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class TDm;

// The newest format this program writes and reads.
constexpr int kTemplateFileVersion = 1;

struct TTemplatePicture {
    QString FileName; // the picture's original file name, no folder
    QByteArray Bytes;
};

// A template file that passed every check: columns by name (JSON values as the file has
// them), the picture of each image watermark (empty bytes: the watermark has none).
struct TTemplateFile {
    QJsonObject Templet;
    QList<QJsonObject> Fonts;
    QList<QJsonObject> Images;
    QList<TTemplatePicture> Pictures; // one per entry of Images
    QString Name() const;
};

// The template with this ID, its watermarks in ID order and their pictures, as file bytes.
bool ExportTemplateFile(TDm& dm, qint32 temId, QByteArray& json, QString& err);

// Checks and reads a template file. Refused, with a Chinese message, when it is not JSON,
// not a template file, of a newer version, misses a column, has a column of the wrong kind,
// or embeds a picture that does not decode. Unknown members are ignored.
bool ReadTemplateFile(const QByteArray& json, TTemplateFile& file, QString& err);
bool ReadTemplateFile(const QString& path, TTemplateFile& file, QString& err);

// Writes the template into the store: its pictures into WaterImages/ (a file there with the
// same name and other bytes is never replaced: the copy gets "name(n).ext"; one with the
// same bytes is used as it is), then every row in one transaction. The name is `name` when
// not null, else the file's; a name the store has already becomes "name(1)", "name(2)"...
// The template is the default one only when the store has none. On failure nothing is left
// behind (the pictures written are removed again).
bool ImportTemplateFile(TDm& dm, const TTemplateFile& file, const QString& name, qint32& newId,
                        QString& finalName, QString& err);

// The template as a run draws it (every shown watermark), without a store: its pictures are
// written into `pictureDir` (an existing, empty folder the caller owns for the run's length).
bool TemplateStateFromFile(const TTemplateFile& file, const QString& pictureDir, TTemplateState& state,
                           QString& err);
