#pragma once
// A program folder with a template for the command-line tests, photos made in code, and the
// subcommands run in-process with their output captured.
#include "TempHome.h"
#include "app/BatchCommand.h"
#include "app/PreviewCommand.h"
#include "app/TemplateCommand.h"
#include "settings/OptionsFile.h"
#include "store/DataMod.h"
#include "store/Records.h"
#include "store/SqlExec.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class CommandFixture : public ::testing::Test {
  protected:
    TempHome FHome;
    QTemporaryDir FData;
    QString FOut, FErr;
    QString photos = FData.path() + "/photos/";
    TOptions Options = DefaultOptions();

    // A template "模板1" with a text mark and an image mark (WaterImages/logo.png) placed as
    // given (pmFixed or pmRandom), in the program folder that is current.
    static void MakeTemplate(int position = pmFixed) {
        TDm dm;
        QString err;
        ASSERT_TRUE(dm.PrepareDatabase(GetAppDirFile(kDbFileName), err)) << err.toStdString();
        const qint32 t = CreateTemplet(dm, err);
        ASSERT_NE(t, 0) << err.toStdString();
        TTemplateState st;
        const qint32 f = CreateFontMark(dm, st, t, -1, err);
        ASSERT_NE(f, 0) << err.toStdString();
        const qint32 i = CreateImageMark(dm, st, t, -1, err);
        ASSERT_NE(i, 0) << err.toStdString();
        QDir().mkpath(GetAppDirFile("WaterImages"));
        const QString logo = GetAppDirFile("WaterImages/logo.png");
        QImage pic(40, 24, QImage::Format_ARGB32);
        pic.fill(qRgba(200, 30, 30, 180));
        for (int x = 0; x < 40; ++x)
            pic.setPixel(x, x % 24, qRgb(0, 0, 255));
        ASSERT_TRUE(pic.save(logo));
        ExecSql(dm.Connection(),
                "UPDATE font SET FText=?, FSize=?, FPosition=?, FOrient=5, FAngle=30 WHERE ID=?",
                {QStringLiteral("水印 Test"), 40, position, f});
        ExecSql(dm.Connection(), "UPDATE img SET IPath=?, IPosition=?, IOrient=9, IAlpha=200 WHERE ID=?",
                {logo, position, i});
        ExecSql(dm.Connection(), "UPDATE templet SET Border=-1, TopW=3, LeftW=5, BColor=255 WHERE ID=?", {t});
        ASSERT_TRUE(dm.CloseDatabase(err));
    }
    static QString GetAppDirFile(const QString& name) {
        return QString::fromUtf8(qgetenv("QUILLMARK_HOME")) + '/' + name;
    }

    void Photo(const QString& relative, int seed, const char* format = "JPG") {
        QImage img(120, 80, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y,
                             qRgb((x * 2 + seed * 37) & 255, (y * 3 + seed * 11) & 255, (seed * 53) & 255));
        QDir().mkpath(QFileInfo(photos + relative).path());
        ASSERT_TRUE(img.save(photos + relative, format));
    }
    void SaveOptions() {
        QString err;
        ASSERT_TRUE(SaveOptionGroup(Options, TOptionGroup::Main, err)) << err.toStdString();
    }
    int Run(const QString& command, const QStringList& args) {
        FOut.clear();
        FErr.clear();
        QTextStream out(&FOut), err(&FErr);
        int code = -1;
        if (command == u"stamp") code = RunStampCommand(args, out, err);
        if (command == u"batch") code = RunBatchCommand(args, out, err);
        if (command == u"preview") code = RunPreviewCommand(args, out, err);
        if (command == u"template") code = RunTemplateCommand(args, out, err);
        out.flush();
        err.flush();
        return code;
    }
    static QStringList Files(const QString& root) {
        QStringList out;
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(root).relativeFilePath(it.next());
        out.sort();
        return out;
    }
    static QByteArray Bytes(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The JSON objects of the output, one a line.
    QList<QJsonObject> JsonLines() const {
        QList<QJsonObject> out;
        for (const QString& line : FOut.split('\n', Qt::SkipEmptyParts)) {
            QJsonParseError e{};
            const QJsonDocument d = QJsonDocument::fromJson(line.toUtf8(), &e);
            EXPECT_EQ(e.error, QJsonParseError::NoError) << line.toStdString();
            out << d.object();
        }
        return out;
    }
};
