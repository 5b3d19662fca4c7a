#pragma once
// A fresh program folder for one test: QUILLMARK_HOME points at it while the object lives.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TempHome {
  public:
    TempHome() : FOld(qgetenv("QUILLMARK_HOME")) { qputenv("QUILLMARK_HOME", FDir.path().toUtf8()); }
    ~TempHome() { qputenv("QUILLMARK_HOME", FOld); }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;
    // The program folder with its trailing '/'.
    QString dir() const { return FDir.path() + '/'; }
    QString file(const QString& name) const { return dir() + name; }

  private:
    QTemporaryDir FDir;
    QByteArray FOld;
};
