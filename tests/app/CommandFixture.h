/*
 * Gives the command-line tests a program folder and a data folder, and builds a store whose one
 * template points at a logo drawn in code. A test sets fields of Options and calls SaveOptions to
 * write the main option group. It then makes photos under photos, calls Run with a subcommand
 * name, and reads FOut, FErr or JsonLines. Run clears both buffers first, so each call's output
 * replaces the one before it.
 */
#pragma once
// A program folder with a template for the command-line tests, photos made in code, and the
// subcommands run in-process with their output captured.
#include "TempHome.h"
#include "TestPhotos.h"
#include "TestStore.h"
#include "app/BatchCommand.h"
#include "app/PreviewCommand.h"
#include "app/TemplateCommand.h"
#include "settings/OptionsFile.h"
#include "store/DataMod.h"
#include "store/Records.h"
#include "store/SqlExec.h"
#include <QDir>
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
    // Starts from DefaultOptions; a change reaches the commands only after SaveOptions writes it.
    TOptions Options = DefaultOptions();

    // A template "模板1" with a text mark and an image mark (WaterImages/logo.png) placed as
    // given (pmFixed or pmRandom), in the program folder that is current.
    static void MakeTemplate(int position = pmFixed) {
        // The logo folder goes into whatever QUILLMARK_HOME names, the same folder the commands
        // read.
        QDir().mkpath(GetAppDirFile("WaterImages"));
        const QString logo = GetAppDirFile("WaterImages/logo.png");
        QImage pic(40, 24, QImage::Format_ARGB32);
        pic.fill(qRgba(200, 30, 30, 180));
        // A blue line at (x, x % 24), so x = 30 lands at y = 6; the logo is not one flat colour.
        for (int x = 0; x < 40; ++x)
            pic.setPixel(x, x % 24, qRgb(0, 0, 255));
        ASSERT_TRUE(pic.save(logo));
        // The callback edits the seeded template rows by the ids MakeStoreWithTemplate hands back.
        MakeStoreWithTemplate(GetAppDirFile(kDbFileName), true, [&](TDm& dm, const TTemplateIds& ids) {
            ExecSql(dm.Connection(),
                    "UPDATE font SET FText=?, FSize=?, FPosition=?, FOrient=5, FAngle=30 WHERE ID=?",
                    {QStringLiteral("水印 Test"), 40, position, ids.Font});
            ExecSql(dm.Connection(), "UPDATE img SET IPath=?, IPosition=?, IOrient=9, IAlpha=200 WHERE ID=?",
                    {logo, position, ids.Image});
            ExecSql(dm.Connection(), "UPDATE templet SET Border=-1, TopW=3, LeftW=5, BColor=255 WHERE ID=?",
                    {ids.Template});
        });
    }
    // Plain concatenation: an unset QUILLMARK_HOME gives a path rooted at '/', e.g.
    // "/WaterImages".
    static QString GetAppDirFile(const QString& name) {
        return QString::fromUtf8(qgetenv("QUILLMARK_HOME")) + '/' + name;
    }

    // relative may hold subfolders, such as "sub/b.png"; every photo is 120 by 80.
    void Photo(const QString& relative, int seed, const char* format = "JPG") {
        MakePhoto(photos + relative, seed, {120, 80}, format);
    }
    void SaveOptions() {
        QString err;
        ASSERT_TRUE(SaveOptionGroup(Options, TOptionGroup::Main, err)) << err.toStdString();
    }
    // Only an exact name match runs a command; any other name returns -1 with empty output. Both
    // streams are flushed before returning, so the buffers hold everything written.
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
    static QStringList Files(const QString& root) { return FilesUnder(root); }
    static QByteArray Bytes(const QString& file) { return ReadBytes(file); }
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
