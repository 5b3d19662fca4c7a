#pragma once
// A small reader and writer of Windows-style initialization files: [sections] and
// key=value lines. Section and key names compare case-insensitively, as the Windows
// functions do. Everything the program does not touch (comments, blank lines, unknown
// keys and sections, their order) is written back byte for byte as it was read; a file
// in UTF-16 or UTF-32 (told by its byte-order mark) is written back as UTF-8.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

class TIniFile {
  public:
    // Reads fileName. A missing file gives an empty file and succeeds; nothing is ever
    // created by reading. A file that exists but cannot be read fails with err.
    bool Load(const QString& fileName, QString& err);
    // Whether the last Load found a file (an empty one included).
    bool FileFound() const { return FFileFound; }
    // Writes through a temporary file and a rename, making the folder (with parents) first.
    bool Save(const QString& fileName, QString& err) const;

    // Parses file content: UTF-8 with or without a byte-order mark, LF or CRLF. Lines
    // that are not UTF-8 (files written in a Windows code page) are taken as GB18030
    // when that codec is available, else as Latin-1, so nothing read ever fails. A
    // byte-order mark of UTF-16 or UTF-32 (either byte order) decodes the whole file
    // in that encoding instead.
    void SetContent(const QByteArray& bytes);
    // The file as it would be saved: lines that were not written keep their bytes; lines
    // that were are UTF-8. The line ends are the ones it was read with, and so is a UTF-8
    // mark; a file read as UTF-16 or UTF-32 comes out as UTF-8 without a mark.
    QByteArray Content() const;

    bool SectionExists(QStringView section) const;
    bool ValueExists(QStringView section, QStringView key) const;
    // The value of the first matching key, with one pair of enclosing quotes (" or ')
    // removed as the Windows functions do; def when there is no such key.
    QString ReadString(QStringView section, QStringView key, const QString& def = QString()) const;
    // Sets the first matching key, else adds it at the end of its section, else adds
    // the section at the end of the file. Values with blanks at either end are quoted
    // so they read back the same; line breaks become blanks (one line per key). A key
    // that already holds the value keeps its line as it was.
    void WriteString(QStringView section, QStringView key, const QString& value);

    QStringList ReadSections() const;
    QStringList ReadSection(QStringView section) const; // key names, in file order

  private:
    enum class TLineKind { Other, Section, Key };
    struct TLine {
        TLineKind Kind = TLineKind::Other;
        QString Raw;      // the line as read or written, decoded
        QByteArray Bytes; // the same line as it goes to the file
        QString Name;     // section or key name
        QString Value;    // key value, quotes removed
        int Section = -1; // index of the section line this line belongs to, -1 before any
    };

    static TLine ParseLine(const QString& raw);
    static TLine ParseLine(QByteArrayView bytes);
    int FindKey(QStringView section, QStringView key) const;
    void Renumber();

    std::vector<TLine> FLines;
    bool FBom = false;
    bool FCrLf = false;
    bool FFileFound = false;
};
