#pragma once
// The error list of a batch (error/errorimg.txt in the program folder): UTF-16LE with one
// byte-order mark at its start, one CRLF-terminated line "full name|message" per failed
// image. A line break in a name is written as the characters "\n", and the message holds
// no '|', so the last '|' of a line separates the two. The first failure of a batch starts the file anew
// (through a temporary name); later failures are appended.
#include <QString>
#include <QStringList>

// Where a batch of the program folder keeps its error list.
QString ErrorListPath();

class TErrorList {
  public:
    explicit TErrorList(QString fileName) : FFileName(std::move(fileName)) {}
    // Records one failed image. False (with err) when the file could not be written; the
    // entry is kept and goes out with the next write.
    bool Add(const QString& fullName, const QString& message, QString& err);
    // A run that had no failure leaves no list of an earlier run behind: an existing
    // list is emptied (its byte-order mark stays). False (with err) when it could not be.
    bool ClearOld(QString& err);
    const QString& FileName() const { return FFileName; }
    // Whether every entry so far is in the file, and the first reason one was not.
    bool AllWritten() const { return FWritten == int(FLines.size()); }
    const QString& WriteError() const { return FWriteError; }
    int Count() const { return int(FLines.size()); }
    // The line of one failed image.
    static QString Line(const QString& fullName, const QString& message);
    // The file's bytes for these lines.
    static QByteArray Encode(const QStringList& lines);

  private:
    QString FFileName;
    QStringList FLines;
    int FWritten = 0; // lines already in the file
    QString FWriteError;
};
