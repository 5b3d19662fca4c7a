#pragma once
// The real main window with a folder of pictures made in code, plus the few waits and
// answers the file page needs: the strip fills on worker threads, the add-folder window
// is modal.
#include "../app/WindowFixture.h"
#include "filelist/FileRows.h"
#include "filelist/ui/FileGridModel.h"
#include "filelist/ui/FilePage.h"
#include "filelist/ui/PathOpt.h"
#include "filelist/ui/ThumbStrip.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <cstdlib>
#include <functional>

class FilePageFixture : public WindowFixture {
  protected:
    QTemporaryDir Data;
    TFilePage* Page = nullptr;

    void SetUp() override {
        WindowFixture::SetUp();
        ASSERT_TRUE(Data.isValid());
        ASSERT_NE(Start(), nullptr);
        Page = Window->FilePage;
        ASSERT_TRUE(WaitStrip());
    }
    void TearDown() override { CloseWindow(); }

    TWindowContext& Ctx() { return Window->Context(); }
    TFileGridModel* Model() { return Page->GridModel(); }
    QListWidget* Strip() { return Find<QListWidget>("LVImage"); }
    QSqlDatabase Db() { return Ctx().Dm.Connection(); }

    // A picture of one colour; the format follows the suffix unless given.
    QString MakeImage(const QString& relative, int w = 40, int h = 30, QColor color = Qt::red,
                      const char* format = nullptr) {
        const QString path = Data.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(color);
        EXPECT_TRUE(img.save(path, format)) << path.toStdString();
        return path;
    }
    QString MakeGarbage(const QString& relative) {
        const QString path = Data.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(2000, '\x5a'));
        return path;
    }
    QString MakeDir(const QString& relative) {
        const QString path = Data.filePath(relative);
        QDir().mkpath(path);
        return path;
    }

    // Lists rows straight in the store, then shows them the way the page would.
    void ListFiles(const QStringList& files) {
        QString err;
        for (const QString& f : files) {
            AddFileRow(Db(), f, QFileInfo(f).path() + '/', err, false, true);
            ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        }
        Reload();
    }
    void ListFolder(const QString& folder) {
        QString err;
        AddFileRow(Db(), folder, folder, err, true, false);
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        Reload();
    }
    void Reload() {
        Ctx().Dm.RefreshView(vkFileExt, 0);
        Ctx().Dm.RefreshView(vkFile, 0);
        Page->LoadDir();
        ASSERT_TRUE(WaitStrip());
    }

    // The strip fills while events run; waits until it is done.
    bool WaitStrip(int ms = 20000) {
        QElapsedTimer t;
        t.start();
        while (Page->Strip()->IsBuilding() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
        return !Page->Strip()->IsBuilding();
    }

    // Answers the next add-folder window once it is up. The window is modal, so the
    // answer runs from the event loop the window itself runs.
    void AnswerPathOpt(std::function<void(TPathOpt*)> answer) {
        auto* timer = new QTimer(Window.get());
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, answer] {
            auto* dlg = Window->findChild<TPathOpt*>();
            if (!dlg || !dlg->isVisible()) return;
            timer->stop();
            timer->deleteLater();
            answer(dlg);
        });
        timer->start();
    }

    QStringList StripCaptions() {
        QStringList out;
        for (int i = 0; i < Strip()->count(); ++i)
            out << Strip()->item(i)->text();
        return out;
    }
    QStringList ListedNames() {
        QStringList out;
        for (const TImgFileInfo& e : Ctx().CurrentList.Files())
            out << QFileInfo(e.IFileName).fileName();
        return out;
    }
    QStringList GridNames() {
        QStringList out;
        for (int r = 0; r < Model()->rowCount(); ++r)
            out << Model()->index(r, TFileGridModel::colName).data().toString();
        return out;
    }
    int Count(const QString& sql, const QVariantList& binds = {}) {
        QSqlQuery q(Db());
        q.prepare(sql);
        for (const QVariant& v : binds)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec() && q.next()) << sql.toStdString();
        return q.value(0).toInt();
    }
    void SelectRows(std::initializer_list<int> rows) {
        auto* sm = Page->grdtvFile->selectionModel();
        sm->clearSelection();
        for (int r : rows)
            sm->select(Model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        sm->setCurrentIndex(Model()->index(*rows.begin(), 0), QItemSelectionModel::NoUpdate);
    }
    QString Panel(int i) { return Window->StatusPanels[i]->text(); }
    // Presses "下一张" (delta > 0) or "上一张" (delta < 0) on the text page |delta| times.
    void StepStrip(int delta) {
        auto* button = Find<QPushButton>(delta > 0 ? "btnFNext" : "btnFPre");
        for (int i = 0; i < std::abs(delta); ++i)
            button->click();
    }
};
