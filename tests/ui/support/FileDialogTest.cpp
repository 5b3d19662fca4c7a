// The window's file dialogs: every word Chinese and names in the file list's order, read
// from the dialog object itself (made, never shown) on a folder made here.
#include "support/ui/FileDialog.h"
#include "support/ui/FileDialogModel.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString kFilter = QStringLiteral("所有图片文件 (*.jpg *.png);;所有文件 (*)");

// Polls the condition up to 200 times with a 25 ms event-processing wait between tries, about five
// seconds in all, so the file model's background listing can arrive. The last call reports the
// state after the final wait, so a condition that turns true on the last try still passes.
bool WaitFor(const std::function<bool()>& ready) {
    for (int i = 0; i < 200 && !ready(); ++i)
        QTest::qWait(25);
    return ready();
}

// No time spec is given, so the QDateTime is local time, the clock the date column is expected to
// show, e.g. "2024-01-01 08:00".
QDateTime LocalTime(int y, int mo, int d, int h, int mi) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

// A folder as a user has it: pictures whose names, sizes and dates each sort differently.
class FileDialogTest : public ::testing::Test {
  protected:
    // Runs once before the suite. The QTemporaryDir is static, so the folder lives until the
    // program exits, and the variable is set before any dialog reads its state.
    static void SetUpTestSuite() {
        // The dialog keeps its state in Qt's own settings file; keep that out of the home folder.
        static QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    }

    // Names, sizes and dates are chosen so each column sorts differently. By name: a, img1, img2,
    // img10. By size: img2 (12), a (100), img10 (1536), img1 (320 KB). By date: img10 (2023), a,
    // img1, img2. "notes.txt" fails both patterns of kFilter's first filter, so the folder lists
    // five rows.
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("sub")));
        MakeFile(QStringLiteral("a.png"), 100, LocalTime(2024, 1, 1, 8, 0));
        MakeFile(QStringLiteral("img1.jpg"), 320 * 1024, LocalTime(2024, 3, 5, 14, 7));
        MakeFile(QStringLiteral("img2.jpg"), 12, LocalTime(2024, 6, 1, 9, 30));
        MakeFile(QStringLiteral("img10.jpg"), 1536, LocalTime(2023, 12, 31, 23, 59));
        MakeFile(QStringLiteral("notes.txt"), 5, LocalTime(2024, 1, 1, 8, 0)); // filtered out
    }

    // ASSERT in a void helper only returns from the helper. A failed step marks the test failed
    // but the test body keeps running.
    void MakeFile(const QString& name, qint64 size, const QDateTime& modified) {
        QFile f(FDir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(QByteArray(size, 'x')), size);
        ASSERT_TRUE(f.flush()); // a write left for close() would stamp the time again
        ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    // Makes the dialog as the window does and waits for the folder to be listed. No
    // QAbstractItemModelTester on its model: that would walk the file model from "/"
    // through the whole disk, /proc and named pipes included, and reading a pipe blocks.
    std::unique_ptr<QFileDialog> Open(TFileDialogKind kind, const QString& dir, int rows) {
        // Made with no parent and never shown. The start path is a folder or, for saving, a file
        // inside it.
        auto dialog = std::make_unique<QFileDialog>(nullptr, QStringLiteral("添加文件"), dir, kFilter);
        SetUpFileDialog(*dialog, kind);
        // The view is found by object name. If it is missing, the EXPECT records it and Model
        // stays null, which each caller stops on with ASSERT_NE.
        Tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        EXPECT_NE(Tree, nullptr);
        if (!Tree) return dialog;
        Model = Tree->model();
        // The view is expected to show the dialog's proxy model, so the order and wording checked
        // below come through that proxy.
        EXPECT_EQ(Model, dialog->proxyModel());
        // Rows are counted under the root index because the model reaches beyond this folder. If
        // waiting times out, the streamed count shows how far the listing got.
        EXPECT_TRUE(WaitFor([&] { return Model->rowCount(Tree->rootIndex()) == rows; }))
            << Model->rowCount(Tree->rootIndex());
        return dialog;
    }

    // Columns are 0 name, 1 size, 2 type, 3 modified date.
    QString Cell(int row, int column) const {
        return Model->index(row, column, Tree->rootIndex()).data().toString();
    }

    QStringList Names() const {
        QStringList names;
        for (int r = 0; r < Model->rowCount(Tree->rootIndex()); ++r)
            names << Cell(r, 0);
        return names;
    }

    // The fixture is rebuilt for each test, so every test gets a fresh folder. Tree and Model
    // point into the dialog Open returned and are valid only while it lives.
    QTemporaryDir FDir;
    QTreeView* Tree = nullptr;
    QAbstractItemModel* Model = nullptr;
};

// ------------------------------------------------------------------ order

struct TOrderCase {
    const char* Name;
    int Column;
    // The visible names in order, joined by single spaces.
    const char* Expected;
};

class FileDialogOrder : public FileDialogTest, public ::testing::WithParamInterface<TOrderCase> {};

TEST_P(FileDialogOrder, FoldersFirstThenByTheColumn) {
    auto dialog = Open(TFileDialogKind::OpenFiles, FDir.path(), 5);
    ASSERT_NE(Model, nullptr);
    // The re-sort may not show at once, so the joined names are polled rather than read once.
    Tree->sortByColumn(GetParam().Column, Qt::AscendingOrder);
    EXPECT_TRUE(WaitFor([&] { return Names().join(u' ') == QLatin1String(GetParam().Expected); }))
        << Names().join(u' ').toStdString();
}

// In every column "sub" comes first. Type sorts "JPG 图片" before "PNG 图片", then by name with digits
// by value, so img10 follows img2.
INSTANTIATE_TEST_SUITE_P(
    Columns, FileDialogOrder,
    ::testing::Values(TOrderCase{"NameDigitsByValue", 0, "sub a.png img1.jpg img2.jpg img10.jpg"},
                      TOrderCase{"Size", 1, "sub img2.jpg a.png img10.jpg img1.jpg"},
                      TOrderCase{"TypeThenName", 2, "sub img1.jpg img2.jpg img10.jpg a.png"},
                      TOrderCase{"Date", 3, "sub img10.jpg a.png img1.jpg img2.jpg"}),
    [](const ::testing::TestParamInfo<TOrderCase>& i) { return std::string(i.param.Name); });

TEST_F(FileDialogTest, OpensOnNamesInOrderWithoutAClick) {
    auto dialog = Open(TFileDialogKind::OpenFiles, FDir.path(), 5);
    ASSERT_NE(Model, nullptr);
    // No sortByColumn call: the list must already be folder-first in name order with digits by
    // value.
    EXPECT_TRUE(WaitFor([&] { return Names().join(u' ') == u"sub a.png img1.jpg img2.jpg img10.jpg"; }))
        << Names().join(u' ').toStdString();
}

// ------------------------------------------------------------------ words

TEST_F(FileDialogTest, ColumnsAndTitlesAreChinese) {
    auto dialog = Open(TFileDialogKind::OpenFiles, FDir.path(), 5);
    ASSERT_NE(Model, nullptr);
    ASSERT_TRUE(WaitFor([&] { return Names().join(u' ') == u"sub a.png img1.jpg img2.jpg img10.jpg"; }));
    const QStringList titles = {QStringLiteral("名称"), QStringLiteral("大小"), QStringLiteral("类型"),
                                QStringLiteral("修改日期")};
    for (int c = 0; c < titles.size(); ++c)
        EXPECT_EQ(Model->headerData(c, Qt::Horizontal).toString(), titles[c]) << c;

    // name, size, type, date
    const QStringList expected[] = {
        {"sub", "", "文件夹", ""},
        {"a.png", "100 字节", "PNG 图片", "2024-01-01 08:00"},
        {"img1.jpg", "320 KB", "JPG 图片", "2024-03-05 14:07"},
        {"img2.jpg", "12 字节", "JPG 图片", "2024-06-01 09:30"},
        {"img10.jpg", "1.5 KB", "JPG 图片", "2023-12-31 23:59"},
    };
    // Row 0 is the folder, whose date is the moment SetUp made it. Its date is checked only for
    // format below.
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(Cell(r, 0), expected[r][0]);
        EXPECT_EQ(Cell(r, 1), expected[r][1]) << Cell(r, 0).toStdString();
        EXPECT_EQ(Cell(r, 2), expected[r][2]) << Cell(r, 0).toStdString();
        if (r > 0) {
            EXPECT_EQ(Cell(r, 3), expected[r][3]) << Cell(r, 0).toStdString();
        }
    }
    // The folder's own date is whenever the test made it; it is worded like the rest.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d$"))
                    .match(Cell(0, 3))
                    .hasMatch())
        << Cell(0, 3).toStdString();
}

class FileDialogWords : public FileDialogTest, public ::testing::WithParamInterface<TFileDialogKind> {};

// Every label, button, tip and menu command the dialog has, with no translation file
// loaded (the test program loads none): the dialog must not lean on one.
TEST_P(FileDialogWords, NoEnglishAnywhere) {
    // The Folder kind lists only "sub", one row; the other kinds list all five.
    auto dialog = Open(GetParam(), FDir.path(), GetParam() == TFileDialogKind::Folder ? 1 : 5);
    ASSERT_NE(Model, nullptr);
    QStringList texts;
    // Texts are gathered from every child widget: label and button text, tooltip, accessible name
    // and description, and each widget's actions. All QAction children of the dialog follow, then
    // the header titles.
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
        texts << w->toolTip() << w->accessibleName() << w->accessibleDescription();
        for (QAction* a : w->actions())
            texts << a->text();
    }
    for (QAction* a : dialog->findChildren<QAction*>())
        texts << a->text();
    for (int c = 0; c < Model->columnCount(Tree->rootIndex()); ++c)
        texts << Model->headerData(c, Qt::Horizontal).toString();
    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    int checked = 0;
    for (QString t : texts) {
        // Access keys ("打开(&O)") are letters by design.
        t.remove(QRegularExpression(QStringLiteral("\\(&[A-Z]\\)")));
        if (t.isEmpty()) continue;
        ++checked;
        EXPECT_FALSE(t.contains(latin)) << t.toStdString();
    }
    // Guards against a vacuous pass: more than 20 non-empty texts must have been checked.
    EXPECT_GT(checked, 20);
}

std::string KindName(const ::testing::TestParamInfo<TFileDialogKind>& i) {
    // Indexed by the kind's integer value, so the array must follow TFileDialogKind's order.
    static const char* const names[] = {"OpenFiles", "OpenFile", "Folder", "Save"};
    return names[int(i.param)];
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileDialogWords,
                         ::testing::Values(TFileDialogKind::OpenFiles, TFileDialogKind::OpenFile,
                                           TFileDialogKind::Folder, TFileDialogKind::Save),
                         KindName);

TEST_F(FileDialogTest, SaveStartsOnTheSuggestedName) {
    // The start path is a file inside FDir. The dialog is expected to open on FDir with that name
    // in the name edit.
    auto dialog = Open(TFileDialogKind::Save, FDir.filePath(QStringLiteral("我的模板.json")), 5);
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("我的模板.json"));
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    // Canonical paths are compared because the temporary folder's path may pass through a symlink.
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(FDir.path()).canonicalPath());
}

// ------------------------------------------------------------------ texts

struct TSizeCase {
    const char* Name;
    qint64 Bytes;
    const char* Expected;
};

class FileDialogSize : public ::testing::TestWithParam<TSizeCase> {};

TEST_P(FileDialogSize, Worded) {
    EXPECT_EQ(FileDialogSizeText(GetParam().Bytes).toStdString(), GetParam().Expected);
}

// 1536 / 1024 = 1.5 gives "1.5 KB". 10239 bytes is about 9.999 KB, rounded to "10 KB". 1048575
// bytes rounds into "1 MB" rather than "1024 KB". 5.25 MB shows one decimal as "5.3 MB". The
// largest qint64, just under 2^63, is "8 EB".
INSTANTIATE_TEST_SUITE_P(
    Cases, FileDialogSize,
    ::testing::Values(TSizeCase{"Empty", 0, "0 字节"}, TSizeCase{"JustUnderOneKB", 1023, "1023 字节"},
                      TSizeCase{"OneKB", 1024, "1 KB"}, TSizeCase{"OneAndAHalfKB", 1536, "1.5 KB"},
                      TSizeCase{"RoundsUpToTen", 10 * 1024 - 1, "10 KB"},
                      TSizeCase{"WholeAboveTen", 320 * 1024 + 400, "320 KB"},
                      TSizeCase{"RoundsIntoTheNextUnit", 1024 * 1024 - 1, "1 MB"},
                      TSizeCase{"Megabytes", qint64(5.25 * 1024 * 1024), "5.3 MB"},
                      TSizeCase{"Gigabytes", qint64(3) << 30, "3 GB"},
                      TSizeCase{"Largest", std::numeric_limits<qint64>::max(), "8 EB"}),
    [](const ::testing::TestParamInfo<TSizeCase>& i) { return std::string(i.param.Name); });

// The extension is matched regardless of case ("b.Png" gives PNG). Unknown extensions get "<EXT>
// 文件", none gives the generic word, and a folder wins over its name's extension.
TEST(FileDialogType, ByExtension) {
    EXPECT_EQ(FileDialogTypeText(QStringLiteral("a.jpeg"), false), QStringLiteral("JPEG 图片"));
    EXPECT_EQ(FileDialogTypeText(QStringLiteral("b.Png"), false), QStringLiteral("PNG 图片"));
    EXPECT_EQ(FileDialogTypeText(QStringLiteral("模板.json"), false), QStringLiteral("JSON 文件"));
    EXPECT_EQ(FileDialogTypeText(QStringLiteral("README"), false), QStringLiteral("文件"));
    EXPECT_EQ(FileDialogTypeText(QStringLiteral("photos.jpg"), true), QStringLiteral("文件夹"));
}

} // namespace
