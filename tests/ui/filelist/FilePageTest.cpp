// The file page on the real window: adding files and folders, the add-folder window,
// removing, marks, drops, and the strip that every change rebuilds.
#include "FilePageFixture.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QBrush>
#include <QCheckBox>
#include <QClipboard>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>

using Tester = QAbstractItemModelTester;
// Every model tester in this file uses Fatal mode, so the first breach of the item-model contract
// by the grid or strip model during a test aborts the run at that point instead of being logged
// and passed over.
constexpr auto kFatal = QAbstractItemModelTester::FailureReportingMode::Fatal;

namespace {
// Reads column 0 of each top-level item in display order. It is used on the add-folder window's
// two pattern lists, so its results change when a header click re-sorts a list.
QStringList TreeTexts(QTreeWidget* l) {
    QStringList out;
    for (int i = 0; i < l->topLevelItemCount(); ++i)
        out << l->topLevelItem(i)->text(0);
    return out;
}
} // namespace

// Five distinct sizes, from 40x30 to 44x30, give each file its own original-size text. The
// original-size column is only checked for being non-empty.
TEST_F(FilePageFixture, AddingFiveFilesListsThemLocatesTheLastAndFillsTheStrip) {
    Tester tester(Model(), kFatal);
    QStringList files;
    for (int i = 0; i < 5; ++i)
        files << MakeImage(QStringLiteral("pics/p%1.jpg").arg(i), 40 + i, 30);
    // The test starts on the options page, so the later check for piFiles shows that adding files
    // switches to the file page by itself.
    Window->PageControl->setCurrentIndex(piOptions);
    // The list pushed here is what the add-file click below receives as the chosen files. The
    // second click further down pushes its own list.
    Ui.FileLists.push_back(files);
    Page->btnAddFile->click();
    ASSERT_TRUE(WaitStrip());
    // No message box may come up while adding. LastText is printed only to explain a failure.
    EXPECT_TRUE(Ui.Messages.empty()) << Ui.LastText().toStdString();

    EXPECT_EQ(Window->PageControl->currentIndex(), piFiles) << "the page is shown";
    // Grid names are full paths, while strip captions below are bare file names. That is why the
    // whole `files` list compares here.
    EXPECT_EQ(GridNames(), files);
    const QModelIndex cur = Page->grdtvFile->currentIndex();
    // Rows are 0 to 4, so the last file added sits on row 4 and becomes the current row with a
    // single selected row.
    EXPECT_EQ(cur.row(), 4) << "the last added row is located";
    EXPECT_EQ(Page->grdtvFile->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(Ctx().Dm.GetCurrentFileId(), Model()->FileId(4)) << "the view's cursor follows";
    EXPECT_EQ(Model()->index(0, TFileGridModel::colExt).data().toString(), QStringLiteral(".jpg"));
    EXPECT_FALSE(Model()->index(0, TFileGridModel::colOriSize).data().toString().isEmpty());
    EXPECT_FALSE(Model()->hasChildren(Model()->index(0, 0))) << "file rows show no expand button";
    EXPECT_EQ(Find<QLabel>("lblFooterCaption")->text(), QStringLiteral("合计:"));
    EXPECT_EQ(Find<QLabel>("lblFooterCount")->text(), QStringLiteral("5"));

    // All five thumbnails fit because the display number starts at 5, the spin box's starting
    // value that the strip test asserts.
    EXPECT_EQ(StripCaptions(), (QStringList{"p0.jpg", "p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg"}));
    EXPECT_EQ(Panel(0), QStringLiteral("当前选择的(包含子文件夹)图片共有：5 张"));
    EXPECT_EQ(Strip()->currentRow(), 0) << "the first thumbnail is selected";
    EXPECT_EQ(Ctx().CurrentList.GetIndex(), 0);
    EXPECT_TRUE(Panel(1).startsWith(QStringLiteral("修改日期："))) << Panel(1).toStdString();
    // The date after the label is 19 characters: 10 for the date, 1 space and 8 for the time.
    EXPECT_EQ(Panel(1).size(), QStringLiteral("修改日期：").size() + 19) << "yyyy-mm-dd hh:nn:ss";
    // Thumbnail 0 is current, so the path panel shows the first file with the platform's
    // separators.
    EXPECT_EQ(Panel(2), QDir::toNativeSeparators(files[0]));

    // Adding one of them again lists nothing twice.
    Ui.FileLists.push_back({files[2]});
    // Adding p2 again leaves the count at 5 and moves the cursor to its existing row 2, so a
    // duplicate is located, not appended.
    Page->btnAddFile->click();
    ASSERT_TRUE(WaitStrip());
    EXPECT_EQ(Model()->rowCount(), 5);
    EXPECT_EQ(Page->grdtvFile->currentIndex().row(), 2);

    // The seven visible column captions are checked in column order 0 to 6. The id column is
    // hidden.
    const QStringList captions = {"加水印",   "文件(文件夹)名", "扩展名",  "原始尺寸",
                                  "原始大小", "现在尺寸",       "现在大小"};
    for (int c = 0; c < captions.size(); ++c)
        EXPECT_EQ(Model()->headerData(c, Qt::Horizontal).toString(), captions[c]);
    EXPECT_TRUE(Page->grdtvFile->isColumnHidden(TFileGridModel::colId));
}

TEST_F(FilePageFixture, AddFolderAsOneRowShowsItsPatternsAndTheirMarksDriveTheStrip) {
    Tester tester(Model(), kFatal);
    const QString dir = MakeDir(QStringLiteral("album"));
    MakeImage(QStringLiteral("album/a.jpg"));
    MakeImage(QStringLiteral("album/b.png"));
    // The handler must be armed before the click, because the modal window blocks the click until
    // it closes. The timer then fires from inside the window's own loop and finds it.
    AnswerPathOpt([&](TPathOpt* d) {
        EXPECT_TRUE(d->edtPath->isEnabled());
        d->edtPath->setText(dir);
        // Choosing the folder-row mode disables the pattern lists and the subfolder box. The two
        // checks that follow assert that.
        d->rbAddFolderRow->setChecked(true);
        EXPECT_FALSE(d->lvAvailExt->isEnabled()) << "the lists belong to the file mode";
        EXPECT_FALSE(d->chkSubDir->isEnabled());
        d->btnOK->click();
    });
    Page->btnAddDir->click();
    ASSERT_TRUE(WaitStrip());
    EXPECT_TRUE(Ui.Messages.empty()) << Ui.LastText().toStdString();

    // In folder-row mode the whole folder is one grid row, not one row per image.
    ASSERT_EQ(Model()->rowCount(), 1);
    const QModelIndex folder = Model()->index(0, 0);
    EXPECT_TRUE(Model()->IsFolderRow(0));
    const QModelIndex ext = Model()->index(0, TFileGridModel::colExt);
    EXPECT_EQ(ext.data().toString(), QStringLiteral("文件夹"));
    // Folder rows show the folder text in the extension column, drawn in blue.
    EXPECT_EQ(ext.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::blue));
    EXPECT_EQ(Page->grdtvFile->currentIndex().row(), 0);
    EXPECT_TRUE(Page->grdtvFile->isExpanded(folder)) << "the new folder row is opened";
    // The folder's child rows are its patterns, the same ten as the add-folder window's built-in
    // list, and each starts checked.
    ASSERT_EQ(Model()->rowCount(folder), 10);
    QModelIndex png;
    for (int i = 0; i < 10; ++i) {
        const QModelIndex child = Model()->index(i, 0, folder);
        EXPECT_EQ(child.data(Qt::CheckStateRole).toInt(), Qt::Checked);
        // A child's column 1 holds the pattern text. The *.png row is kept to untick it below.
        if (Model()->index(i, 1, folder).data().toString() == QStringLiteral("*.png")) png = child;
    }
    ASSERT_TRUE(png.isValid());
    EXPECT_EQ(Model()->headerData(0, Qt::Horizontal, TFileGridModel::kDetailCaptionRole).toString(),
              QStringLiteral("请选择需要加水印的文件扩展名"));
    // With every pattern marked, both images appear, in name order.
    EXPECT_EQ(StripCaptions(), (QStringList{"a.jpg", "b.png"}));

    // Folder-row mode is remembered as AddRecOption=1 under the IMPORTPATH section, together with
    // the path. File mode writes 0 in the next test.
    const QByteArray ini = ReadSettings();
    EXPECT_TRUE(ini.contains("[IMPORTPATH]"));
    EXPECT_TRUE(ini.contains(("PathRec=" + dir).toUtf8())) << ini.toStdString();
    EXPECT_TRUE(ini.contains("AddRecOption=1"));

    // A mark edited in the extension level is posted and reloads the strip.
    EXPECT_TRUE(Model()->setData(png, Qt::Unchecked, Qt::CheckStateRole));
    ASSERT_TRUE(WaitStrip());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM fileext WHERE IsSel = 0"), 1);
    EXPECT_EQ(StripCaptions(), QStringList{"a.jpg"});

    // "取消所有勾选" in the extension level clears that folder's patterns only.
    Page->grdtvFile->setCurrentIndex(png);
    Find<QAction>("actUnmarkAll")->trigger();
    ASSERT_TRUE(WaitStrip());
    // Every pattern is now unmarked while the folder row itself stays marked, yet the strip is
    // empty. A folder row brings in images only through its marked patterns.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM fileext WHERE IsSel <> 0"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM file WHERE IsSel <> 0"), 1);
    EXPECT_EQ(Strip()->count(), 0);
    EXPECT_EQ(Panel(0), QStringLiteral("当前选择的(包含子文件夹)图片共有：0 张"));
    // The folder index is fetched again rather than reused, and the row is still expanded after
    // the reload.
    EXPECT_TRUE(Page->grdtvFile->isExpanded(Model()->index(0, 0))) << "the folder stays open";
}

TEST_F(FilePageFixture, AddFolderFileModeTakesChosenPatternsAndRemembersTheAnswers) {
    Tester tester(Model(), kFatal);
    const QString dir = MakeDir(QStringLiteral("shoot"));
    const QString a = MakeImage(QStringLiteral("shoot/a.jpg"));
    MakeImage(QStringLiteral("shoot/b.png"));
    // The upper-case .JPG in a subfolder is saved with an explicit format. It must still match
    // *.jpg and be reached through the subfolder option. The garbage .gif and b.png match no
    // chosen pattern.
    const QString c = MakeImage(QStringLiteral("shoot/sub/c.JPG"), 40, 30, Qt::green, "JPG");
    MakeGarbage(QStringLiteral("shoot/d.gif"));

    AnswerPathOpt([&](TPathOpt* d) {
        // A folder that does not exist keeps the window open.
        d->edtPath->setText(dir + QStringLiteral("/nope"));
        d->btnOK->click();
        EXPECT_EQ(Ui.LastText(), QStringLiteral("该文件夹不存在，无法添加进表格，请重新选择！"));
        EXPECT_TRUE(d->isVisible());

        // A path with native separators is accepted the same as one with forward slashes.
        d->edtPath->setText(QDir::toNativeSeparators(dir));
        d->rbAddFiles->setChecked(true);
        EXPECT_TRUE(d->lvAvailExt->isEnabled());
        d->chkSubDir->setChecked(true);
        // Moving every chosen pattern back leaves the available list at ten, so returning patterns
        // creates no duplicates.
        d->lvSelExt->selectAll();
        d->btnToAvail->click();
        EXPECT_EQ(d->lvSelExt->topLevelItemCount(), 0);
        EXPECT_EQ(d->lvAvailExt->topLevelItemCount(), 10) << "the built-in list stays whole";
        d->lvAvailExt->clearSelection();
        // Item 0 is the jpg/jpeg pattern. Pressing the move button twice still leaves one copy in
        // the chosen list.
        d->lvAvailExt->topLevelItem(0)->setSelected(true);
        d->btnToSel->click();
        d->btnToSel->click();
        EXPECT_EQ(TreeTexts(d->lvSelExt), QStringList{"*.jpg;*.jpeg"}) << "never chosen twice";

        // The header reverses the order, ignoring case.
        d->lvAvailExt->header()->sectionClicked(0);
        EXPECT_EQ(TreeTexts(d->lvAvailExt).first(), QStringLiteral("*.ali"));
        d->lvAvailExt->header()->sectionClicked(0);
        EXPECT_EQ(TreeTexts(d->lvAvailExt).first(), QStringLiteral("*.webp"));
        d->btnOK->click();
    });
    Page->btnAddDir->click();
    ASSERT_TRUE(WaitStrip());

    // Only the jpg pattern was chosen, with subfolders on. The result is a.jpg and sub/c.JPG, in
    // the order found.
    EXPECT_EQ(GridNames(), (QStringList{a, c}));
    // Both rows store the chosen folder as ppath, including c.JPG from the subfolder.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM file WHERE ppath = ?", {dir}), 2)
        << "the chosen folder is the base";
    EXPECT_EQ(Page->grdtvFile->currentIndex().row(), 1) << "the last row found is located";
    const QByteArray ini = ReadSettings();
    EXPECT_TRUE(ini.contains("AddRecOption=0"));
    // The chosen patterns are stored with each one followed by a semicolon. The in-memory options
    // hold the same string, so a later save writes it back unchanged.
    EXPECT_TRUE(ini.contains("AddfileRec_Ext=*.jpg;*.jpeg;")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("AddfileRec_SubDir=1"));
    EXPECT_EQ(Ctx().Options.AddfileRec_Ext, QStringLiteral("*.jpg;*.jpeg;")) << "a later save keeps them";

    // The window comes back with the remembered answers; Cancel adds nothing.
    AnswerPathOpt([&](TPathOpt* d) {
        EXPECT_EQ(QDir::fromNativeSeparators(d->edtPath->text()), dir);
        EXPECT_TRUE(d->rbAddFiles->isChecked());
        EXPECT_EQ(TreeTexts(d->lvSelExt), QStringList{"*.jpg;*.jpeg"});
        // Help is recorded as an opened URL to the help page's anchor for this window. Cancel then
        // adds no rows, so no strip wait is needed.
        d->btnHelp->click();
        d->btnCancel->click();
    });
    Page->btnAddDir->click();
    EXPECT_EQ(Model()->rowCount(), 2);
    ASSERT_EQ(Ui.OpenedUrls.size(), 1u);
    EXPECT_EQ(Ui.OpenedUrls[0].fragment(), QStringLiteral("AddFolderOptions"));
    EXPECT_TRUE(Ui.OpenedUrls[0].toLocalFile().endsWith(QStringLiteral("res/help.html")));
}

TEST_F(FilePageFixture, RemovingAMixedSelectionTakesTheFoldersPatternsAlong) {
    Tester tester(Model(), kFatal);
    const QString f1 = MakeDir(QStringLiteral("f1"));
    const QString f2 = MakeDir(QStringLiteral("f2"));
    const QString x = MakeImage(QStringLiteral("x.jpg"));
    const QString y = MakeImage(QStringLiteral("y.jpg"));
    // Listing folder, file, folder, file in turn produces the grid order f1, x, f2, y checked
    // below.
    ListFolder(f1);
    ListFiles({x});
    ListFolder(f2);
    ListFiles({y});
    ASSERT_EQ(GridNames(), (QStringList{f1, x, f2, y}));
    // The folder ids are taken before removal so their fileext rows can be counted afterwards.
    const qint32 id1 = Model()->FileId(0);
    const qint32 id2 = Model()->FileId(2);

    // With nothing selected, the remove click only shows the message asking for a selection first.
    Page->grdtvFile->selectionModel()->clearSelection();
    Page->btnRemoveSel->click();
    EXPECT_EQ(Ui.LastText(), QStringLiteral("请先选择记录再删除"));

    // f1 is expanded, but rows 0 and 1 are top-level rows, so the selection is f1 and x and not
    // f1's patterns.
    Page->grdtvFile->expand(Model()->index(0, 0));
    SelectRows({0, 1});
    Page->btnRemoveSel->click();
    ASSERT_TRUE(WaitStrip());
    EXPECT_EQ(GridNames(), (QStringList{f2, y}));
    // Removing f1 deletes its ten pattern rows. f2 keeps all ten of its own.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM fileext WHERE fid = ?", {id1}), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM fileext WHERE fid = ?", {id2}), 10);
    EXPECT_EQ(Page->grdtvFile->currentIndex().row(), 0)
        << "the grid stands on the row after the removed ones";
    EXPECT_EQ(Find<QLabel>("lblFooterCount")->text(), QStringLiteral("2"));

    // Remove invalid: a listed file gone from disk goes, folders stay.
    QFile::remove(y);
    Page->btnRemoveInvalid->click();
    ASSERT_TRUE(WaitStrip());
    EXPECT_EQ(GridNames(), QStringList{f2});

    // Remove-all also empties the fileext table.
    Page->btnRemoveAll->click();
    ASSERT_TRUE(WaitStrip());
    EXPECT_EQ(Model()->rowCount(), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM fileext"), 0);
}

TEST_F(FilePageFixture, MarksOnSelectedRowsAndTheLevelsOwnSelectAll) {
    Tester tester(Model(), kFatal);
    const QString dir = MakeDir(QStringLiteral("d"));
    QStringList files;
    for (const char* n : {"m0.jpg", "m1.jpg", "m2.jpg"})
        files << MakeImage(QString::fromLatin1(n));
    // Rows 0 to 2 are the files and row 3 is the empty folder, so only files ever reach the strip.
    ListFiles(files);
    ListFolder(dir);
    Page->grdtvFile->expand(Model()->index(3, 0));
    EXPECT_EQ(Page->grdtvFile->currentIndex().row(), 3) << "opening a folder focuses its row";

    // Unmarking rows 0 and 2 leaves two unmarked file rows and only m1 in the strip.
    SelectRows({0, 2});
    Find<QAction>("actUnmark")->trigger();
    ASSERT_TRUE(WaitStrip());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM file WHERE IsSel = 0"), 2);
    EXPECT_EQ(StripCaptions(), QStringList{"m1.jpg"});

    // Inverting rows 0 and 1 marks m0 and unmarks m1. m2 stays unmarked, so only m0 remains.
    SelectRows({0, 1});
    Find<QAction>("actInvert")->trigger();
    ASSERT_TRUE(WaitStrip());
    EXPECT_EQ(StripCaptions(), QStringList{"m0.jpg"});

    SelectRows({1});
    Find<QAction>("actMark")->trigger();
    ASSERT_TRUE(WaitStrip());
    EXPECT_EQ(StripCaptions(), (QStringList{"m0.jpg", "m1.jpg"}));

    // Select all on the file level takes the file level only, open folders or not.
    SelectRows({0});
    Find<QAction>("actSelectAll")->trigger();
    const QModelIndexList sel = Page->grdtvFile->selectionModel()->selectedRows();
    EXPECT_EQ(sel.size(), 4);
    for (const QModelIndex& i : sel)
        EXPECT_FALSE(TFileGridModel::IsExtRow(i));
    // ... and on the extension level the focused folder's patterns.
    Page->grdtvFile->setCurrentIndex(Model()->index(2, 0, Model()->index(3, 0)));
    Find<QAction>("actSelectAll")->trigger();
    EXPECT_EQ(Page->grdtvFile->selectionModel()->selectedRows().size(), 10);

    SelectRows({0, 1});
    // Copying two rows yields text that starts with the first path and a tab. It holds exactly one
    // newline, so rows are separated, not each terminated.
    Find<QAction>("actCopy")->trigger();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(files[0] + '\t'));
    EXPECT_EQ(QGuiApplication::clipboard()->text().count(u'\n'), 1);

    // Unmark-all clears every file row, not only the two selected ones.
    Find<QAction>("actUnmarkAll")->trigger();
    ASSERT_TRUE(WaitStrip());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM file WHERE IsSel <> 0"), 0);
    EXPECT_EQ(Strip()->count(), 0);

    // Every key reaches one command; the run items are there for file rows.
    QSet<QString> keys;
    // Shortcuts are compared in their text form. A second action with the same key fails with that
    // key printed.
    for (QAction* a : Page->grdtvFile->actions()) {
        if (a->shortcut().isEmpty()) continue;
        EXPECT_FALSE(keys.contains(a->shortcut().toString())) << a->shortcut().toString().toStdString();
        keys.insert(a->shortcut().toString());
    }
    EXPECT_EQ(Find<QAction>("actUnmarkAll")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
    // The preview and simple-add commands are checked as enabled here, with file rows in the grid.
    EXPECT_TRUE(Find<QAction>("actPreview")->isEnabled());
    EXPECT_TRUE(Find<QAction>("actSimpleAdd")->isEnabled());
}

TEST_F(FilePageFixture, DroppedFolderCancelledIgnoresTheNamesAfterIt) {
    Tester tester(Model(), kFatal);
    // A name far longer than 255 characters arrives whole.
    // (Each folder name stays within the file system's 255 bytes; the whole name does not.)
    const QString longDir = QString(80, u'长') + '/' + QString(80, u'名') + '/' + QString(80, u'字');
    const QString longFile = MakeImage(longDir + QStringLiteral("/A.JPG"), 40, 30, Qt::blue, "JPG");
    ASSERT_GT(longFile.size(), 255);
    // The file holds PNG data but ends in .psd, so it is turned away by its suffix and not by its
    // content.
    const QString psd = MakeImage(QStringLiteral("a.psd"), 40, 30, Qt::red, "PNG");
    const QString folder = MakeDir(QStringLiteral("dropped"));
    const QString later = MakeImage(QStringLiteral("later.jpg"));

    // For a dropped folder the path field is disabled and filled in. Cancel ends the drop, so
    // names after the folder are ignored.
    AnswerPathOpt([&](TPathOpt* d) {
        EXPECT_FALSE(d->edtPath->isEnabled()) << "a dropped folder is fixed";
        EXPECT_EQ(d->edtPath->text(), QDir::toNativeSeparators(folder));
        d->btnCancel->click();
    });
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(longFile), QUrl::fromLocalFile(psd), QUrl::fromLocalFile(folder),
                  QUrl::fromLocalFile(later)});
    // The drop starts on the template page to show that it switches to the file page.
    Window->PageControl->setCurrentIndex(piTemplates);
    // A drop arrives after the drag has entered the window.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Window.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Window.get(), &drop);
    ASSERT_TRUE(WaitStrip());

    EXPECT_EQ(GridNames(), QStringList{longFile})
        << "a.psd is not an accepted kind; later.jpg came after Cancel";
    EXPECT_EQ(Window->PageControl->currentIndex(), piFiles);
    EXPECT_EQ(Page->grdtvFile->currentIndex().row(), 0);
    EXPECT_EQ(StripCaptions(), QStringList{"A.JPG"});

    // Dropped again and confirmed, the folder becomes a row of its own, opened and focused.
    MakeImage(QStringLiteral("dropped/in.png"));
    AnswerPathOpt([&](TPathOpt* d) {
        d->rbAddFolderRow->setChecked(true);
        d->btnOK->click();
    });
    // The page entry point is called directly with the two remaining names. It goes through the
    // same add-folder window as a real drop.
    Page->TakeDroppedFiles({folder, later});
    ASSERT_TRUE(WaitStrip());
    EXPECT_EQ(GridNames(), (QStringList{longFile, folder, later}));
    EXPECT_EQ(Page->grdtvFile->currentIndex().row(), 2) << "the grid stands on the last row stored";
    // The strip follows the grid order: the long file, then the folder's image, then later.jpg.
    EXPECT_EQ(StripCaptions(), (QStringList{"A.JPG", "in.png", "later.jpg"}));
}

TEST_F(FilePageFixture, StripHoldsNoMoreThanTheDisplayNumberAndMovesWithinItsEnds) {
    const QString dir = MakeDir(QStringLiteral("many"));
    for (int i = 0; i < 8; ++i)
        MakeImage(QStringLiteral("many/%1.png").arg(i), 30 + i, 20);
    // This tester watches the strip's own model while its thumbnails are added and cleared.
    Tester stripTester(Strip()->model(), kFatal);
    auto* spin = Find<QSpinBox>("SEdtDspNum");
    ASSERT_EQ(spin->value(), 5);
    // Eight images are listed but only five thumbnails are built. The count panel still reports
    // all eight.
    ListFolder(dir);
    EXPECT_EQ(Strip()->count(), 5);
    EXPECT_EQ(Ctx().CurrentList.GetFileCount(), 5);
    EXPECT_EQ(Panel(0), QStringLiteral("当前选择的(包含子文件夹)图片共有：8 张"))
        << "the count is the whole list's";

    spin->setValue(3);
    emit spin->editingFinished(); // a typed number counts once the field is left
    ASSERT_TRUE(WaitStrip());
    EXPECT_EQ(Strip()->count(), 3);
    EXPECT_EQ(Ctx().Options.UDDspNum, 3);

    // Three steps on three thumbnails go 0, 1, 2 and then stay on 2. Three steps back return to 0.
    StepStrip(3);
    EXPECT_EQ(Strip()->currentRow(), 2) << "never past the last";
    EXPECT_EQ(Ctx().CurrentList.GetIndex(), 2);
    EXPECT_EQ(Panel(2), QDir::toNativeSeparators(Ctx().CurrentList.GetCurFullFN()));
    StepStrip(-3);
    EXPECT_EQ(Strip()->currentRow(), 0);

    // Unticking "包含子文件夹" reloads and says so in the count text.
    Page->chkInclSubDir->setChecked(false);
    ASSERT_TRUE(WaitStrip());
    EXPECT_EQ(Panel(0), QStringLiteral("当前选择的图片共有：8 张"));
    EXPECT_FALSE(Ctx().Options.InclSubDir);

    // "刷新图片列表" on the template page runs the refresh.
    auto* refresh = Find<QPushButton>("btnRefreshList");
    EXPECT_TRUE(refresh->isEnabled());
    refresh->click();
    ASSERT_TRUE(WaitStrip());
    EXPECT_EQ(Strip()->count(), 3);
}

// Name becomes the test-name suffix. Answer is the reply queued for the error box. Strip lists the
// captions expected afterwards.
struct BrokenCase {
    const char* Name;
    TMsgResult Answer;
    QStringList Strip;
};

class BrokenImageTest : public FilePageFixture, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenImageTest, ABrokenImageIsReportedOnceAndTheAnswerDecidesWhatFollows) {
    const QString g1 = MakeImage(QStringLiteral("g1.jpg"));
    const QString bad = MakeGarbage(QStringLiteral("bad.jpg"));
    const QString g2 = MakeImage(QStringLiteral("g2.png"));
    // The answer is queued before listing, because the error box comes up during the strip build
    // that ListFiles waits for.
    Ui.Answers.push_back(GetParam().Answer);
    ListFiles({g1, bad, g2});

    ASSERT_EQ(Ui.Messages.size(), 1u);
    const TShownMessage& m = Ui.Messages[0];
    // The box offers OK and Cancel and carries the window title. Its text is checked piece by
    // piece around the native path of the broken file.
    EXPECT_EQ(m.buttons, TMsgButtons::OkCancel);
    EXPECT_EQ(m.title, Window->windowTitle());
    EXPECT_TRUE(m.text.startsWith(QStringLiteral("读取图片：") + QDir::toNativeSeparators(bad) +
                                  QStringLiteral(" 时发生错误，原因：")))
        << m.text.toStdString();
    EXPECT_TRUE(
        m.text.contains(QStringLiteral("！\r\n该文件不是标准格式的文件，或者该文件已经被损坏！\r\n\r\n")));
    EXPECT_TRUE(
        m.text.endsWith(QStringLiteral("点击“确定”：将继续读取下一张图片，仍然有问题请联系软件开发商...\r\n"
                                       "点击“取消”：将退出读取图片。")));
    // OK goes on to g2 after the broken file. Cancel stops reading right after g1.
    EXPECT_EQ(StripCaptions(), GetParam().Strip);
    EXPECT_EQ(ListedNames(), GetParam().Strip) << "the current list holds what the strip shows";
    EXPECT_EQ(Strip()->currentRow(), 0);
}

// The generator names each case by its Name field, so the two runs appear as Ok and Cancel.
INSTANTIATE_TEST_SUITE_P(Answers, BrokenImageTest,
                         ::testing::Values(BrokenCase{"Ok", TMsgResult::Ok, {"g1.jpg", "g2.png"}},
                                           BrokenCase{"Cancel", TMsgResult::Cancel, {"g1.jpg"}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FilePageFixture, AVanishedFileRefreshesTheListWithoutAMessage) {
    const QString g1 = MakeImage(QStringLiteral("v1.jpg"));
    const QString g2 = MakeImage(QStringLiteral("v2.jpg"));
    const QString g3 = MakeImage(QStringLiteral("v3.jpg"));
    ListFiles({g1, g2, g3});
    ASSERT_EQ(Strip()->count(), 3);

    // Gone while listed: the strip build leaves it out and refreshes the stored list.
    QFile::remove(g2);
    Page->LoadDir();
    ASSERT_TRUE(WaitStrip());
    EXPECT_TRUE(Ui.Messages.empty()) << Ui.LastText().toStdString();
    EXPECT_EQ(StripCaptions(), (QStringList{"v1.jpg", "v3.jpg"}));
    EXPECT_EQ(GridNames(), (QStringList{g1, g3}));

    // Gone after the strip was filled: selecting it refreshes instead of showing it.
    QFile::remove(g3);
    Strip()->setCurrentRow(1);
    ASSERT_TRUE(WaitStrip());
    EXPECT_EQ(GridNames(), QStringList{g1});
    EXPECT_EQ(StripCaptions(), QStringList{"v1.jpg"});
    EXPECT_EQ(Panel(2), QDir::toNativeSeparators(g1));
}

// A listed folder gone from the disk is reported, and the count says what is left (it
// used to keep the number from before).
TEST_F(FilePageFixture, TheCountFollowsAListedFolderThatWentAway) {
    const QString gone = MakeDir(QStringLiteral("gone"));
    for (int i = 0; i < 4; ++i)
        MakeImage(QStringLiteral("gone/g%1.png").arg(i));
    const QString kept = MakeDir(QStringLiteral("kept"));
    for (int i = 0; i < 3; ++i)
        MakeImage(QStringLiteral("kept/sub/k%1.png").arg(i));
    // The count of 7 is 4 images in gone plus 3 in kept's subfolder, reached because subfolders
    // are included.
    ListFolder(gone);
    ListFolder(kept);
    ASSERT_EQ(Panel(0), QStringLiteral("当前选择的(包含子文件夹)图片共有：7 张"));
    ASSERT_TRUE(Ui.Messages.empty());

    // After the removal there is one message naming the missing folder. The count drops to kept's
    // 3 images.
    ASSERT_TRUE(QDir(gone).removeRecursively());
    Page->LoadDir();
    ASSERT_TRUE(WaitStrip());
    ASSERT_EQ(Ui.Messages.size(), 1u);
    EXPECT_TRUE(Ui.Messages[0].text.contains(QDir::toNativeSeparators(gone))) << Ui.LastText().toStdString();
    EXPECT_EQ(Panel(0), QStringLiteral("当前选择的(包含子文件夹)图片共有：3 张"));
    EXPECT_EQ(Strip()->count(), 0) << "the strip follows the list, which stops at the missing folder";
}

// A listed disk with folders that cannot be listed: no message box, the images around them
// are shown and counted, the status panel counts the folders passed over (a long name
// would squeeze the panels beside it) and its tip names each of them in full.
TEST_F(FilePageFixture, UnreadableSubFoldersAreCountedInTheStatusBarAndNamedInItsTip) {
    const QString disk = MakeDir(QStringLiteral("disk"));
    // Ten characters repeated eight times give an 80-character folder name, long enough to crowd
    // the status bar.
    const QString longName = QStringLiteral("一个名字很长的文件夹").repeated(8);
    MakeImage(QStringLiteral("disk/a/a1.png"));
    MakeImage(QStringLiteral("disk/lost+found/l.png"));
    MakeImage(QStringLiteral("disk/%1/m.png").arg(longName));
    MakeImage(QStringLiteral("disk/z/z1.png"));
    // The locked paths are built the same way as the folder argument the lister receives, so the
    // match is exact.
    const QStringList locked = {Data.filePath(QStringLiteral("disk/lost+found")),
                                Data.filePath(QStringLiteral("disk/") + longName)};
    // This lister replaces the folder walk of the current list. The two locked folders fail with
    // an error text, and every other folder is read from disk as usual.
    Ctx().CurrentList.SetFolderLister(
        [&](const QString& folder, std::vector<TFolderEntry>& entries, QString& err) {
            if (!locked.contains(folder)) return ListFolderOnDisk(folder, entries, err);
            err = QStringLiteral("权限不够");
            return false;
        });
    ListFolder(disk);
    EXPECT_TRUE(Ui.Messages.empty()) << Ui.LastText().toStdString();
    // The images inside the two locked folders are left out. Only a1 and z1 are shown and counted.
    EXPECT_EQ(StripCaptions(), (QStringList{"a1.png", "z1.png"}));
    QLabel* panel = Window->StatusPanels[0];
    EXPECT_EQ(panel->text(),
              QStringLiteral("当前选择的(包含子文件夹)图片共有：2 张（跳过了 2 个无法读取的文件夹）"));
    QStringList names;
    for (const QString& f : locked)
        names << QDir::toNativeSeparators(f);
    // Both sides are sorted, so the tip may name the folders in any order after its heading line.
    std::sort(names.begin(), names.end());
    QStringList tipLines = panel->toolTip().split(u'\n');
    ASSERT_FALSE(tipLines.isEmpty());
    EXPECT_EQ(tipLines.takeFirst(), QStringLiteral("无法读取的文件夹："));
    std::sort(tipLines.begin(), tipLines.end());
    EXPECT_EQ(tipLines, names);
    // The text is whole and the next panels keep their room.
    Window->show();
    QCoreApplication::processEvents();
    EXPECT_LE(panel->fontMetrics().horizontalAdvance(panel->text()), panel->contentsRect().width());
    EXPECT_GE(Window->StatusPanels[1]->width(), 170);

    // Choosing a thumbnail rewrites the count text; the note stays with it.
    const QString text = Panel(0);
    StepStrip(1);
    EXPECT_EQ(Panel(0), text);

    // Once the folders can be read again, the note and the tip go.
    Ctx().CurrentList.SetFolderLister({});
    Reload();
    EXPECT_EQ(Panel(0), QStringLiteral("当前选择的(包含子文件夹)图片共有：4 张"));
    EXPECT_TRUE(panel->toolTip().isEmpty());
}

// "显示前 N 张" takes the first images by name, as the folder shows them.
TEST_F(FilePageFixture, TheStripTakesTheFirstImagesByName) {
    const QString dir = MakeDir(QStringLiteral("named"));
    // Names are created from 12 down to 1. Plain character order would give img1, img10, img11, so
    // the expected img1, img2, img3 means numbers inside names compare by value.
    for (int i = 12; i >= 1; --i)
        MakeImage(QStringLiteral("named/img%1.png").arg(i));
    // The option is set directly, before listing, so the first build already uses 3.
    Ctx().Options.UDDspNum = 3;
    ListFolder(dir);
    EXPECT_EQ(StripCaptions(), (QStringList{"img1.png", "img2.png", "img3.png"}));
}

// The window joins the strip to the three preview pictures: a chosen thumbnail is drawn on
// all of them, and a strip that comes out empty leaves them (and the image's panels) blank.
TEST_F(FilePageFixture, ThePreviewsFollowTheStripAndEmptyWithIt) {
    // The two images differ in size (60x40 and 30x50), so the picture size on each label shows
    // which image it draws.
    ListFiles({MakeImage(QStringLiteral("v/a.png"), 60, 40), MakeImage(QStringLiteral("v/b.png"), 30, 50)});
    ASSERT_EQ(Strip()->count(), 2);
    const char* pictures[] = {"imgTem", "imgFont", "imgImage"};
    for (const char* name : pictures)
        EXPECT_EQ(Find<QLabel>(name)->pixmap().size(), QSize(60, 40)) << name;
    StepStrip(1);
    for (const char* name : pictures)
        EXPECT_EQ(Find<QLabel>(name)->pixmap().size(), QSize(30, 50)) << name;

    // Removing all rows empties the strip, clears all three pictures and blanks the date and path
    // panels.
    Page->RemoveAll();
    ASSERT_TRUE(WaitStrip());
    EXPECT_EQ(Strip()->count(), 0);
    for (const char* name : pictures)
        EXPECT_TRUE(Find<QLabel>(name)->pixmap().isNull()) << name;
    EXPECT_EQ(Panel(1), QString());
    EXPECT_EQ(Panel(2), QString());
}

// Marking, inverting and clearing change the marks of the chosen rows and leave the
// choice as it was, so a second Space undoes the first.
TEST_F(FilePageFixture, MarkCommandsKeepTheChosenRows) {
    Tester tester(Model(), kFatal);
    QStringList files;
    for (const char* n : {"k0.jpg", "k1.jpg", "k2.jpg", "k3.jpg"})
        files << MakeImage(QString::fromLatin1(n));
    ListFiles(files);
    const QString dir = MakeDir(QStringLiteral("kd"));
    ListFolder(dir);
    // Gives one character per top-level row: x for marked and a dot for unmarked.
    auto marks = [&] {
        QString out;
        for (int r = 0; r < Model()->rowCount(); ++r)
            out += Model()->IsMarked(Model()->index(r, 0)) ? u'x' : u'.';
        return out;
    };
    // Pattern rows are counted as 100 plus their row, so both levels fit one sorted list. For
    // example, patterns 0 and 2 read as 100 and 102.
    auto chosen = [&] {
        QList<int> rows;
        for (const QModelIndex& i : Page->grdtvFile->selectionModel()->selectedRows())
            rows << (TFileGridModel::IsExtRow(i) ? 100 + i.row() : i.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    ASSERT_EQ(marks(), QStringLiteral("xxxxx"));

    // Inverting rows 1, 2 and 4 turns xxxxx into x..x.. The file table then has two marked rows,
    // and the selection and the current row 1 stay.
    SelectRows({1, 2, 4});
    Find<QAction>("actInvert")->trigger();
    ASSERT_TRUE(WaitStrip());
    EXPECT_EQ(marks(), QStringLiteral("x..x."));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM file WHERE IsSel <> 0"), 2);
    EXPECT_EQ(chosen(), (QList<int>{1, 2, 4}));
    EXPECT_EQ(Page->grdtvFile->currentIndex().row(), 1);
    EXPECT_EQ(StripCaptions(), (QStringList{"k0.jpg", "k3.jpg"}));

    // A second invert on the same, unchanged selection restores all marks.
    Find<QAction>("actInvert")->trigger();
    ASSERT_TRUE(WaitStrip());
    EXPECT_EQ(marks(), QStringLiteral("xxxxx"));
    EXPECT_EQ(chosen(), (QList<int>{1, 2, 4}));

    Find<QAction>("actUnmarkAll")->trigger();
    ASSERT_TRUE(WaitStrip());
    EXPECT_EQ(marks(), QStringLiteral("....."));
    EXPECT_EQ(chosen(), (QList<int>{1, 2, 4}));
    SelectRows({0, 3});
    Find<QAction>("actMark")->trigger();
    ASSERT_TRUE(WaitStrip());
    EXPECT_EQ(marks(), QStringLiteral("x..x."));

    // On the pattern level: the focused folder's chosen patterns, and they stay chosen.
    const QModelIndex folder = Model()->index(4, 0);
    Page->grdtvFile->expand(folder);
    auto* sm = Page->grdtvFile->selectionModel();
    sm->clearSelection();
    for (int x : {0, 2})
        sm->select(Model()->index(x, 0, folder), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sm->setCurrentIndex(Model()->index(2, 0, folder), QItemSelectionModel::NoUpdate);
    Find<QAction>("actInvert")->trigger();
    ASSERT_TRUE(WaitStrip());
    const qint32 fid = Model()->FileId(4);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM fileext WHERE fid = ? AND IsSel = 0", {fid}), 2);
    // The folder is looked up again after the reload. It stays expanded, keeps both patterns
    // selected and keeps pattern 2 current.
    const QModelIndex folderAfter = Model()->index(4, 0);
    EXPECT_FALSE(Model()->IsMarked(Model()->index(0, 0, folderAfter)));
    EXPECT_TRUE(Model()->IsMarked(Model()->index(1, 0, folderAfter)));
    EXPECT_FALSE(Model()->IsMarked(Model()->index(2, 0, folderAfter)));
    EXPECT_TRUE(Page->grdtvFile->isExpanded(folderAfter));
    EXPECT_EQ(chosen(), (QList<int>{100, 102}));
    EXPECT_EQ(Page->grdtvFile->currentIndex(), Model()->index(2, 0, folderAfter));
}

// Page "二": the strip is one column of thumbnails. Once it holds more than fit, its
// vertical scroll bar comes and the column still fits beside it: no horizontal bar.
TEST_F(FilePageFixture, StripOnTheTemplatePageScrollsOnlyDownwards) {
    const QString dir = MakeDir(QStringLiteral("many"));
    for (int i = 0; i < 8; ++i)
        MakeImage(QStringLiteral("many/%1.png").arg(i), 30 + i, 20);
    ListFolder(dir);
    // Eight images with the display number at 5 give five thumbnails.
    ASSERT_EQ(Strip()->count(), 5);
    Window->show();
    Window->PageControl->setCurrentIndex(piTemplates);
    // Posted layout requests are flushed several times, so nested layouts settle before sizes are
    // read.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(Strip()->isVisible());
    EXPECT_TRUE(Strip()->verticalScrollBar()->isVisible()) << "five thumbnails are more than fit";
    EXPECT_FALSE(Strip()->horizontalScrollBar()->isVisible());
    // Each thumbnail's cell lies whole inside the visible part.
    const QRect cell = Strip()->visualItemRect(Strip()->item(0));
    EXPECT_LE(cell.right(), Strip()->viewport()->width());
    // The window's minimum width stays at or below 934 with the strip in its column.
    EXPECT_LE(Window->minimumSizeHint().width(), 934) << "the strip fits in its column";
    // No empty progress bar under the strip once it is full.
    EXPECT_FALSE(Find<QWidget>("pbStrip")->isVisible());
}
