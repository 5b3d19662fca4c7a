// The run commands on the real window: the option check's messages and pages, a batch
// with its progress, question and after-run steps, a single image, the viewer preview,
// and stopping a batch.
#include "TestPhotos.h"
#include "ui/app/WindowFixture.h"

#include "app/ui/OptionsPage.h"
#include "filelist/FileRows.h"
#include "filelist/Imgfile.h"
#include "filelist/ui/FilePage.h"
#include "filelist/ui/ThumbStrip.h"
#include "output/RunSerial.h"
#include "output/ui/RunController.h"
#include "settings/Options.h"
#include "support/ui/SpinEdit.h"
#include "support/ui/WindowContext.h"

#include <QAction>
#include <QCheckBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>

namespace {

// Each test starts the real window, writes photos under a "photos/" folder in a temporary
// directory, and closes the window in TearDown.
class RunButtonsTest : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // The test stops here if the window could not be started, because every test below uses
        // Window.
        ASSERT_NE(Start(), nullptr);
        data = Data.path() + "/photos/";
        QDir().mkpath(data);
    }
    void TearDown() override { CloseWindow(); }

    // Writes a 48×32 JPEG whose red channel comes from the seed. Parent folders are made first, so
    // names such as "sub/b.jpg" work.
    QString Photo(const QString& name, int seed) {
        QImage img(48, 32, QImage::Format_RGB32);
        img.fill(qRgb(seed * 30 % 256, 120, 200));
        const QString path = data + name;
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(img.save(path, "JPG"));
        return path;
    }
    // Adds the folder as a file row straight into the database; any error text fails the test.
    // Refreshing the file page then rebuilds the list and the thumbnail strip, and Settle waits
    // for both.
    void ListFolder(const QString& folder) {
        QString err;
        AddFileRow(Window->Context().Dm.Connection(), folder, folder, err, true, false);
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        Window->FilePage->RefreshList();
        Settle();
    }
    // Polls the strip for up to 20 seconds in 20 ms slices. A final pass handles events posted
    // once building has stopped.
    void Settle() {
        QElapsedTimer t;
        t.start();
        while (Window->FilePage->Strip()->IsBuilding() && t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
    }
    // Clicks a run button and waits for the run to end.
    void ClickAndWait(QPushButton* b) {
        // The spy exists before the click, so a RunFinished emitted at any point after it is
        // recorded.
        QSignalSpy done(Window->Runs, &TRunController::RunFinished);
        b->click();
        // A run refused by the option check never starts, so the wait happens only while a run is
        // going; otherwise it would sit out the 30 second limit.
        if (Window->Runs->IsRunning()) {
            ASSERT_TRUE(done.wait(30000));
        }
        QCoreApplication::processEvents();
    }
    // Lists every file under root, recursively and relative to root, sorted so that comparisons do
    // not depend on directory order. A folder that was never made yields an empty list.
    QStringList Files(const QString& root) {
        QStringList out;
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(root).relativeFilePath(it.next());
        out.sort();
        return out;
    }
    // Sends output to outDir and turns the source backup off. CollectOptions copies the controls
    // into the options, and a run only sees changes made before it.
    void SaveElsewhere() {
        Find<QRadioButton>("rbExportOther")->click();
        Find<QLineEdit>("edtExportOtherDir")->setText(outDir);
        Find<QCheckBox>("chkBakSource")->setChecked(false);
        Window->CollectOptions();
    }

    QTemporaryDir Data;
    QString data;
    // Declared after Data, so Data.path() is valid when this initialiser runs.
    QString outDir = Data.path() + "/out/";
};

} // namespace

// With no files listed, both the batch and the single-image buttons give the same information box
// and switch from the options page to the files page.
TEST_F(RunButtonsTest, EmptyListIsRefusedOnTheFilesPage) {
    Window->PageControl->setCurrentIndex(piOptions);
    ClickAndWait(Window->btnBatchAdd);
    EXPECT_EQ(Ui.LastText(), QStringLiteral("请先添加(勾选)图片文件再添加水印！"));
    EXPECT_EQ(Ui.Messages.back().icon, TMsgIcon::Information);
    EXPECT_EQ(Window->PageControl->currentIndex(), piFiles);
    Window->PageControl->setCurrentIndex(piOptions);
    ClickAndWait(Window->btnSimpleAdd);
    EXPECT_EQ(Ui.LastText(), QStringLiteral("请先添加(勾选)图片文件再添加水印！"));
    EXPECT_EQ(Window->PageControl->currentIndex(), piFiles);
}

// A suffix made only of spaces counts as empty. The refusal switches to the options page, and
// outDir stays empty.
TEST_F(RunButtonsTest, OptionProblemShowsItsPageAndControl) {
    Photo("a.jpg", 1);
    ListFolder(data);
    Find<QRadioButton>("rbUserSuffix")->click();
    Find<QLineEdit>("edtUserSuffix")->setText("  ");
    Window->CollectOptions();
    ClickAndWait(Window->btnBatchAdd);
    EXPECT_EQ(Ui.LastText(), QStringLiteral("“使用自定义扩展名”不能为空！"));
    EXPECT_EQ(Window->PageControl->currentIndex(), piOptions);
    EXPECT_TRUE(Files(outDir).isEmpty());
}

// Every field the check can name leads to a box the options page really has, so a refusal
// never lands on a page without showing what to change.
TEST_F(RunButtonsTest, EveryRefusedFieldHasItsBox) {
    using F = TRunOptionsField;
    // The image-list problem points to the files page with no control to focus.
    const TRunProblemPlace list = RunProblemPlace(F::ImageList);
    EXPECT_EQ(list.Page, TRunCheckPage::Files);
    EXPECT_TRUE(list.Control.isEmpty());
    const QStringList expected{"edtUserSuffix", "edtExportOtherDir", "edtBakDir", "edtRRule"};
    int i = 0;
    // Fields and expected names are in the same order, so i pairs each field with its control
    // name.
    for (F field : {F::UserSuffix, F::ExportOtherDir, F::BakDir, F::RRule}) {
        const TRunProblemPlace place = RunProblemPlace(field);
        EXPECT_EQ(place.Page, TRunCheckPage::Options);
        EXPECT_EQ(place.Control, expected[i++]);
        // Searches the whole window by object name, then checks that the box really sits inside
        // the options page.
        auto* box = Window->findChild<QLineEdit*>(place.Control);
        ASSERT_NE(box, nullptr) << place.Control.toStdString();
        EXPECT_TRUE(Window->OptionsPage->isAncestorOf(box)) << place.Control.toStdString();
    }
}

// A backup folder that is refused is never made, and the refusal shows its box's page.
TEST_F(RunButtonsTest, RefusedBackupFolderIsNotMade) {
    // A "*" in the backup path is refused. The run switches from the files page to the options
    // page, and neither the backup folder nor any output is created.
    Photo("a.jpg", 1);
    ListFolder(data);
    SaveElsewhere();
    Find<QCheckBox>("chkBakSource")->setChecked(true);
    Find<QLineEdit>("edtBakDir")->setText(data + "bak*/");
    Window->CollectOptions();
    Window->PageControl->setCurrentIndex(piFiles);
    ClickAndWait(Window->btnBatchAdd);
    EXPECT_TRUE(Ui.LastText().startsWith(QStringLiteral("“备份到指定的文件夹”路径不合法")))
        << Ui.LastText().toStdString();
    EXPECT_EQ(Window->PageControl->currentIndex(), piOptions);
    EXPECT_FALSE(QFileInfo::exists(data + "bak*"));
    EXPECT_TRUE(Files(outDir).isEmpty());
}

// Two photos, one in a subfolder, keep their relative paths under outDir. Answering Yes to the
// closing question opens outDir. Afterwards the progress bar is back at 0, all three buttons are
// enabled again and the batch button has its normal caption.
TEST_F(RunButtonsTest, BatchStampsAskAndOpenTheFolder) {
    Photo("a.jpg", 1);
    Photo("sub/b.jpg", 2);
    ListFolder(data);
    SaveElsewhere();
    Ui.Answers = {TMsgResult::Yes};
    ClickAndWait(Window->btnBatchAdd);
    EXPECT_EQ(Files(outDir), (QStringList{"a.jpg", "sub/b.jpg"}));
    EXPECT_EQ(Ui.LastText(),
              QStringLiteral("批量添加水印成功(加水印报错图片已经存放在软件目录下的Error文件夹)，"
                             "打开查看图片文件夹？"));
    EXPECT_EQ(Ui.Messages.back().icon, TMsgIcon::Question);
    ASSERT_FALSE(Ui.OpenedUrls.empty());
    EXPECT_EQ(Ui.OpenedUrls.back(), QUrl::fromLocalFile(outDir));
    EXPECT_EQ(Find<QProgressBar>("cxProgressBar1")->value(), 0);
    for (auto* b : {Window->btnBatchAdd, Window->btnSimpleAdd, Window->btnPreview})
        EXPECT_TRUE(b->isEnabled());
    EXPECT_EQ(Window->btnBatchAdd->text(), QStringLiteral("批量添加水印"));
    EXPECT_EQ(Files(data).size(), 2) << "sources sent elsewhere stay";
}

// With open-output and remove-list checked, the run asks nothing, opens outDir by itself and
// empties the current list.
TEST_F(RunButtonsTest, AfterRunOptionsOpenWithoutAskingAndEmptyTheList) {
    Photo("a.jpg", 1);
    ListFolder(data);
    SaveElsewhere();
    Find<QCheckBox>("chkOpenOutput")->setChecked(true);
    Find<QCheckBox>("chkRemoveList")->setChecked(true);
    Window->CollectOptions();
    const size_t before = Ui.Messages.size();
    ClickAndWait(Window->btnBatchAdd);
    EXPECT_EQ(Ui.Messages.size(), before) << "no question";
    ASSERT_FALSE(Ui.OpenedUrls.empty());
    EXPECT_EQ(Ui.OpenedUrls.back(), QUrl::fromLocalFile(outDir));
    EXPECT_EQ(Window->Context().CurrentList.GetFileCount(), 0);
}

// Rule "W_###" starting at 7 names two photos W_007 and W_008. The start then moves on by the file
// count, 7 + 2 = 9, both in the spin box and in the options.
TEST_F(RunButtonsTest, SerialShowsInTheOptionsAfterARun) {
    Photo("a.jpg", 1);
    Photo("b.jpg", 2);
    ListFolder(data);
    SaveElsewhere();
    Find<QRadioButton>("rbRRule")->click();
    Find<QLineEdit>("edtRRule")->setText("W_###");
    Window->OptionsPage->SEdtRStart->setValue(7);
    Window->CollectOptions();
    Ui.Answers = {TMsgResult::No};
    ClickAndWait(Window->btnBatchAdd);
    EXPECT_EQ(Files(outDir), (QStringList{"W_007.jpg", "W_008.jpg"}));
    EXPECT_EQ(Window->OptionsPage->SEdtRStart->value(), 9);
    EXPECT_EQ(Window->Options().RStart, 9);
    EXPECT_TRUE(Ui.OpenedUrls.empty()) << "answered No";
}

// A run from the command line moved the serial on while the window was open: the window's
// run goes on from the file's serial, not from its own stale copy, and keeps it.
TEST_F(RunButtonsTest, RunStartsFromTheSerialInTheFile) {
    // The serial file is set to 6 while the spin box still shows 1. The run must name the files
    // W_006 and W_007 and leave 8 in the box.
    Photo("a.jpg", 1);
    Photo("b.jpg", 2);
    ListFolder(data);
    SaveElsewhere();
    Find<QRadioButton>("rbRRule")->click();
    Find<QLineEdit>("edtRRule")->setText("W_###");
    Window->CollectOptions();
    QString err;
    ASSERT_TRUE(SaveNextSerial(6, err)) << err.toStdString();
    ASSERT_EQ(Window->OptionsPage->SEdtRStart->value(), 1);
    Ui.Answers = {TMsgResult::No};
    ClickAndWait(Window->btnBatchAdd);
    EXPECT_EQ(Files(outDir), (QStringList{"W_006.jpg", "W_007.jpg"}));
    EXPECT_EQ(Window->OptionsPage->SEdtRStart->value(), 8);

    // Another command-line run goes on meanwhile; the window's close leaves its serial.
    ASSERT_TRUE(SaveNextSerial(11, err)) << err.toStdString();
    // After the file's serial is moved to 11, closing the window must not write its own 8 back;
    // the saved options keep 11 and the rule.
    CloseWindow();
    TOptions saved = DefaultOptions();
    ASSERT_TRUE(LoadOptionGroup(saved, TOptionGroup::Main, err)) << err.toStdString();
    EXPECT_EQ(saved.RStart, 11);
    EXPECT_EQ(saved.RRule, "W_###");
}

// The single run writes a.jpg to outDir. The preview writes a.jpg into FTmpFilePath and opens that
// copy, adding nothing to outDir.
TEST_F(RunButtonsTest, SingleImageAndViewerPreview) {
    Photo("a.jpg", 1);
    ListFolder(data);
    SaveElsewhere();
    Ui.Answers = {TMsgResult::No};
    ClickAndWait(Window->btnSimpleAdd);
    EXPECT_EQ(Ui.LastText(), QStringLiteral("当前图片添加水印成功，是否打开查看图片文件夹？"));
    EXPECT_EQ(Files(outDir), QStringList{"a.jpg"});

    ClickAndWait(Window->btnPreview);
    ASSERT_FALSE(Ui.OpenedUrls.empty());
    const QString shown = Ui.OpenedUrls.back().toLocalFile();
    EXPECT_EQ(shown, Window->Context().FTmpFilePath + "a.jpg");
    EXPECT_TRUE(QFile::exists(shown));
    EXPECT_EQ(Files(outDir), QStringList{"a.jpg"}) << "the preview writes nothing else";
}

// A desktop without a file manager or a viewer: the user hears which folder or file could
// not be shown and why, instead of nothing after "是".
TEST_F(RunButtonsTest, NoProgramToOpenTheFolderOrTheViewerIsSaid) {
    // With OpenUrlWorks off, the fake records each URL but reports failure. Both the folder and
    // the preview file are then named in a warning with native separators.
    Photo("a.jpg", 1);
    ListFolder(data);
    SaveElsewhere();
    Ui.OpenUrlWorks = false;
    Ui.Answers = {TMsgResult::Yes};
    ClickAndWait(Window->btnBatchAdd);
    ASSERT_FALSE(Ui.OpenedUrls.empty());
    EXPECT_EQ(Ui.LastText(), QStringLiteral("无法打开文件夹“%1”：没有找到可以打开它的程序。")
                                 .arg(QDir::toNativeSeparators(Ui.OpenedUrls.back().toLocalFile())));
    EXPECT_EQ(Ui.OpenedUrls.back(), QUrl::fromLocalFile(outDir));
    EXPECT_EQ(Ui.Messages.back().icon, TMsgIcon::Warning);

    ClickAndWait(Window->btnPreview);
    const QString shown = Window->Context().FTmpFilePath + "a.jpg";
    EXPECT_EQ(Ui.OpenedUrls.back().toLocalFile(), shown);
    EXPECT_EQ(
        Ui.LastText(),
        QStringLiteral("无法打开文件“%1”：没有找到可以打开它的程序。").arg(QDir::toNativeSeparators(shown)));
}

// RunSingle is called directly on a non-picture. The spy is made afterwards, so the wait only
// happens if the run is still going. The failure message carries a reason, and the bad file is
// left in place.
TEST_F(RunButtonsTest, BrokenImageInASingleRunIsReported) {
    const QString bad = data + "bad.jpg";
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture at all");
    f.close();
    Photo("a.jpg", 1);
    ListFolder(data);
    SaveElsewhere();
    Window->Runs->RunSingle(bad, data);
    QSignalSpy done(Window->Runs, &TRunController::RunFinished);
    if (Window->Runs->IsRunning()) {
        ASSERT_TRUE(done.wait(30000));
    }
    EXPECT_TRUE(Ui.LastText().startsWith(QStringLiteral("批量添加水印失败，原因: ")))
        << Ui.LastText().toStdString();
    EXPECT_TRUE(QFile::exists(bad));
}

// A single file is added as its own row. Selecting the first grid row enables both actions: the
// single-run action writes that file, and a double-click previews it.
TEST_F(RunButtonsTest, FileListItemsRunOnTheCurrentFileRow) {
    const QString a = Photo("a.jpg", 1);
    QString err;
    AddFileRow(Window->Context().Dm.Connection(), a, data, err, false, true);
    ASSERT_TRUE(err.isEmpty());
    Window->FilePage->RefreshList();
    Settle();
    SaveElsewhere();
    Window->PageControl->setCurrentIndex(piFiles);
    QTreeView* grid = Window->FilePage->grdtvFile;
    ASSERT_GT(grid->model()->rowCount(), 0);
    grid->setCurrentIndex(grid->model()->index(0, 0));
    auto* simple = Find<QAction>("actSimpleAdd");
    auto* preview = Find<QAction>("actPreview");
    EXPECT_TRUE(simple->isEnabled());
    EXPECT_TRUE(preview->isEnabled());

    QSignalSpy done(Window->Runs, &TRunController::RunFinished);
    Ui.Answers = {TMsgResult::No};
    simple->trigger();
    if (Window->Runs->IsRunning()) {
        ASSERT_TRUE(done.wait(30000));
    }
    EXPECT_EQ(Files(outDir), QStringList{"a.jpg"});

    // Counted before the double-click, so exactly one newly opened URL is expected.
    const size_t opened = Ui.OpenedUrls.size();
    emit grid->doubleClicked(grid->currentIndex());
    if (Window->Runs->IsRunning()) {
        ASSERT_TRUE(done.wait(30000));
    }
    ASSERT_EQ(Ui.OpenedUrls.size(), opened + 1);
    EXPECT_EQ(Ui.OpenedUrls.back().toLocalFile(), Window->Context().FTmpFilePath + "a.jpg");
}

// A second batch over photos this template already stamped in place says so and leaves
// them; with "再次给已加过此水印的图片添加水印" it stamps them again.
TEST_F(RunButtonsTest, AlreadyStampedPhotosArePassedOverAndSaidSo) {
    // No export folder is chosen and backup is off, so the first batch writes over the photos in
    // place. Their bytes are kept for comparison.
    Photo("a.jpg", 1);
    Photo("b.jpg", 2);
    ListFolder(data);
    Find<QCheckBox>("chkBakSource")->setChecked(false);
    Window->CollectOptions();
    Ui.Answers = {TMsgResult::No};
    ClickAndWait(Window->btnBatchAdd);
    const QByteArray once = ReadBytes(data + "a.jpg");

    // The second batch first shows a notice, answered Ok, saying both photos were skipped, then
    // the closing question, answered No. Messages[before] is the first message of this run.
    Ui.Answers = {TMsgResult::Ok, TMsgResult::No};
    const size_t before = Ui.Messages.size();
    ClickAndWait(Window->btnBatchAdd);
    ASSERT_GT(Ui.Messages.size(), before);
    EXPECT_TRUE(Ui.Messages[before].text.startsWith(QStringLiteral("跳过了 2 张已加过此水印的图片。")))
        << Ui.Messages[before].text.toStdString();
    EXPECT_EQ(ReadBytes(data + "a.jpg"), once);

    // With restamp checked, a third batch stamps again, so the file's bytes change.
    Find<QCheckBox>("chkRestamp")->setChecked(true);
    Window->CollectOptions();
    Ui.Answers = {TMsgResult::No};
    ClickAndWait(Window->btnBatchAdd);
    EXPECT_NE(ReadBytes(data + "a.jpg"), once);
}
