// The snapshot row set: cursor, locate, field reading, edit and post, requery.
#include "StoreFixture.h"
#include "store/RowSetModel.h"
#include <QAbstractItemModelTester>

namespace {

// Fixture with three font rows for template 7 and one for template 8; the row set reads only
// template 7 in ID order, giving 40000, 40002, 40003 at positions 0 to 2.
class RowSetTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        Start();
        FRaw = std::make_unique<TRawDb>(DbPath());
        // IDs above 32767 must be found like any other.
        FRaw->Exec(
            "INSERT INTO font(ID, name, TemID, IsDis, FAlpha, FText) VALUES(40000, 'b', 7, -1, 10, 'x')");
        FRaw->Exec("INSERT INTO font(ID, name, TemID, IsDis, FAlpha) VALUES(40002, 'c', 7, 0, 20)");
        FRaw->Exec("INSERT INTO font(ID, name, TemID, IsDis, FAlpha) VALUES(40001, 'a', 8, -1, 30)");
        // A row with a Null name and every other column Null, to check how Null reads.
        FRaw->Exec("INSERT INTO font(ID, name, TemID) VALUES(40003, NULL, 7)");
        // The table name given here is where Post writes; a row set made without one cannot post.
        FSet = std::make_unique<TRowSet>(Dm().ConnectionName(), "font");
        // The template id is passed as a bound value rather than placed in the statement text.
        FSet->SetSql("SELECT * FROM font WHERE TemID=? ORDER BY ID", {7});
        FSet->Open();
    }
    std::unique_ptr<TRawDb> FRaw;
    std::unique_ptr<TRowSet> FSet;
};

} // namespace

TEST_F(RowSetTest, CursorWalksTheRowsInStatementOrder) {
    TRowSet& rs = *FSet;
    // Template 8's row is not part of the set.
    ASSERT_EQ(rs.RecordCount(), 3);
    QStringList ids;
    for (rs.First(); !rs.Eof(); rs.Next())
        ids << rs.AsText("ID");
    EXPECT_EQ(ids.join(','), "40000,40002,40003");
    EXPECT_EQ(rs.RecNo(), 2); // Next past the end stays on the last row
    // MoveTo returns true for a position inside 0 to RecordCount minus 1.
    EXPECT_TRUE(rs.MoveTo(0));
    EXPECT_FALSE(rs.Eof());
    // Positions outside that range return false and leave the cursor where it was, at 0.
    EXPECT_FALSE(rs.MoveTo(3));
    EXPECT_FALSE(rs.MoveTo(-1));
    EXPECT_EQ(rs.RecNo(), 0);

    // Field names match without regard to case: id finds ID and Name finds name.
    EXPECT_TRUE(rs.Locate("id", 40003));
    EXPECT_EQ(rs.RecNo(), 2);
    EXPECT_TRUE(rs.Locate("Name", "c"));
    EXPECT_EQ(rs.RecNo(), 1);
    EXPECT_FALSE(rs.Locate("ID", 40001)); // another template's row: no move
    // An unknown field is not an error here: Locate returns false and the cursor stays at 1.
    EXPECT_FALSE(rs.Locate("nosuch", 1));
    EXPECT_EQ(rs.RecNo(), 1);
}

TEST_F(RowSetTest, FieldsReadByNameIgnoringCaseAndNullReadsAsEmpty) {
    TRowSet& rs = *FSet;
    EXPECT_TRUE(rs.HasField("fALPHA"));
    EXPECT_FALSE(rs.HasField("nosuch"));
    EXPECT_EQ(rs.AsInt("falpha"), 10);
    // IsDis -1 reads as true, and 0 reads as false below.
    EXPECT_TRUE(rs.AsBool("isdis"));
    EXPECT_EQ(rs.AsText("ftext"), "x");
    rs.Locate("ID", 40002);
    EXPECT_FALSE(rs.AsBool("IsDis"));
    rs.Locate("ID", 40003);
    // On the all-Null row each reader returns its empty value: empty text, 0, false, 0.0 and an
    // invalid date-time.
    EXPECT_EQ(rs.AsText("name"), "");
    EXPECT_EQ(rs.AsInt("FAlpha"), 0);
    EXPECT_FALSE(rs.AsBool("IsDis"));
    EXPECT_EQ(rs.AsDouble("FSize"), 0.0);
    EXPECT_FALSE(rs.AsDateTime("FName").isValid());
    // Value, unlike Locate, throws for an unknown field.
    EXPECT_THROW(rs.Value("nosuch"), TStoreError);
    rs.Close();
    EXPECT_FALSE(rs.IsOpen());
    // A closed set has no current row and reading any field throws.
    EXPECT_EQ(rs.RecNo(), -1);
    EXPECT_THROW(rs.AsInt("ID"), TStoreError);
}

TEST_F(RowSetTest, PostWritesTheChangedColumnsOfTheCurrentRowOnly) {
    TRowSet& rs = *FSet;
    int before = 0, after = 0;
    QObject::connect(&rs, &TRowSet::BeforePost, [&] { ++before; });
    QObject::connect(&rs, &TRowSet::AfterPost, [&] { ++after; });
    rs.Locate("ID", 40002);
    rs.Edit();
    rs.SetField("IsDis", true);
    // Both kinds of quote are bound values and come back unchanged.
    rs.SetField("name", "it's \"quoted\"");
    rs.SetField("FAlpha", 77);
    rs.Post();
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    EXPECT_FALSE(rs.IsEditing());
    // The three changed columns of row 40002 are written together.
    EXPECT_EQ(FRaw->Column("SELECT ID||':'||IsDis||':'||name||':'||FAlpha FROM font WHERE ID=40002"),
              QStringList{"40002:-1:it's \"quoted\":77"});
    // Only the current row got the new FAlpha.
    EXPECT_EQ(FRaw->Column("SELECT COUNT(*) FROM font WHERE FAlpha=77"), QStringList{"1"});
    // The snapshot shows what was written, booleans in their stored form.
    EXPECT_EQ(rs.Value("IsDis").toInt(), -1);
    EXPECT_EQ(rs.AsText("name"), "it's \"quoted\"");

    rs.Edit();
    rs.SetField("FAlpha", 1);
    // Cancel drops the pending change, so the snapshot keeps the posted 77.
    rs.Cancel();
    EXPECT_EQ(rs.AsInt("FAlpha"), 77);
    EXPECT_THROW(rs.SetField("FAlpha", 2), TStoreError); // not in edit state
    rs.Edit();
    // In edit state an unknown field still throws.
    EXPECT_THROW(rs.SetField("nosuch", 2), TStoreError);
    rs.Cancel();
    // Neither Cancel fired AfterPost.
    EXPECT_EQ(after, 1);
}

TEST_F(RowSetTest, FailedPostKeepsTheSnapshotAndReports) {
    TRowSet& rs = *FSet;
    int cancels = 0;
    QObject::connect(&rs, &TRowSet::AfterCancel, [&] { ++cancels; });
    rs.Locate("ID", 40000);
    // The row is deleted behind the snapshot, so the later Post finds nothing to update.
    FRaw->Exec("DELETE FROM font WHERE ID=40000");
    rs.Edit();
    rs.SetField("FAlpha", 5);
    EXPECT_THROW(rs.Post(), TStoreError);
    // A failed Post acts as a cancel: one AfterCancel, edit state left, and the old value 10 still
    // shown.
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(rs.IsEditing());
    EXPECT_EQ(rs.AsInt("FAlpha"), 10);

    // The computed column has no counterpart in the font table, so posting it must fail.
    TRowSet computed(Dm().ConnectionName(), "font");
    computed.SetSql("SELECT ID, name || '!' AS shout FROM font ORDER BY ID");
    computed.Open();
    computed.Edit();
    computed.SetField("shout", "x");
    EXPECT_THROW(computed.Post(), TStoreError); // no such column to write
    // No table name, so Post has nowhere to write.
    TRowSet readOnly(Dm().ConnectionName());
    readOnly.SetSql("SELECT * FROM font");
    readOnly.Open();
    readOnly.Edit();
    readOnly.SetField("name", "x");
    EXPECT_THROW(readOnly.Post(), TStoreError);
}

TEST_F(RowSetTest, RequerySeesNewRowsAndAFailedOneKeepsTheOldRows) {
    TRowSet& rs = *FSet;
    // ID 39999 sorts before every other row of template 7.
    FRaw->Exec("INSERT INTO font(ID, name, TemID) VALUES(39999, 'first', 7)");
    rs.MoveTo(2);
    rs.Requery();
    ASSERT_EQ(rs.RecordCount(), 4);
    // Requery puts the cursor back on the first row, even though it had been on row 2.
    EXPECT_EQ(rs.RecNo(), 0);
    EXPECT_EQ(rs.AsText("name"), "first");
    // Replacing the statement does not run it; the failure shows up at the next Requery.
    rs.SetSql("SELECT * FROM nosuch");
    EXPECT_THROW(rs.Requery(), TStoreError);
    // A failed requery keeps the set open with its four old rows.
    EXPECT_TRUE(rs.IsOpen());
    EXPECT_EQ(rs.RecordCount(), 4);
}

TEST_F(RowSetTest, ScrollNotificationsFireOnMovesOnly) {
    TRowSet& rs = *FSet;
    int scrolls = 0;
    QObject::connect(&rs, &TRowSet::AfterScroll, [&] { ++scrolls; });
    rs.MoveTo(1);
    rs.MoveTo(1);
    rs.Locate("ID", 40002);
    rs.Next();
    rs.Next(); // at the end: no move
    rs.First();
    rs.Requery();
    // Seven cursor calls give four notifications, so not every call notifies: Next at the end is
    // one that does not.
    EXPECT_EQ(scrolls, 4);
}

// ---- the grid model

namespace {

// Each column gives the field, its header, whether it shows a check box and whether it can be
// edited; IsDis is a check box, and FAlpha cannot be edited.
QList<TRowSetColumn> FontColumns() {
    return {{"name", "名称", false, true}, {"IsDis", "显示", true, true}, {"FAlpha", "透明", false, false}};
}

} // namespace

TEST_F(RowSetTest, ModelPassesTheItemModelTesterThroughEveryChange) {
    TRowSetModel model(*FSet, FontColumns());
    // The tester checks the model's consistency after every signal it sends and fails at once on a
    // breach.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "显示");
    // The row gets its ID from the database and appears only after Requery.
    FRaw->Exec("INSERT INTO font(name, TemID) VALUES('new', 7)");
    FSet->Requery();
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_TRUE(model.setData(model.index(1, 0), "renamed"));
    // Closing the set empties the model, and opening it again restores all four rows.
    FSet->Close();
    EXPECT_EQ(model.rowCount(), 0);
    FSet->Open();
    EXPECT_EQ(model.rowCount(), 4);
}

TEST_F(RowSetTest, ModelShowsAndEditsThroughTheRowSet) {
    TRowSetModel model(*FSet, FontColumns());
    QList<int> changedRows;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& tl, const QModelIndex&) { changedRows << tl.row(); });
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "b");
    // A check box column reports IsDis -1 as checked and 0 as unchecked, and has no display text.
    EXPECT_EQ(model.data(model.index(0, 1), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model.data(model.index(1, 1), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::DisplayRole).isValid());
    // The Null name shows as empty text.
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), ""); // Null name
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);

    // Ticking a row's check box makes it current and stores -1.
    EXPECT_TRUE(model.setData(model.index(1, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(FSet->RecNo(), 1);
    EXPECT_EQ(FRaw->Scalar("SELECT IsDis FROM font WHERE ID=40002").toInt(), -1);
    EXPECT_TRUE(model.setData(model.index(0, 1), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(FRaw->Scalar("SELECT IsDis FROM font WHERE ID=40000").toInt(), 0);
    EXPECT_TRUE(model.setData(model.index(2, 0), "名字"));
    EXPECT_EQ(FRaw->Scalar("SELECT name FROM font WHERE ID=40003").toString(), "名字");
    // dataChanged fires once per edit, in edit order, for rows 1, 0 and 2.
    EXPECT_EQ(changedRows, (QList<int>{1, 0, 2}));
    EXPECT_FALSE(model.setData(model.index(0, 2), 5)); // read-only column

    // An edit the store refuses is reported and changes nothing on screen.
    QString failure;
    QObject::connect(&model, &TRowSetModel::PostFailed, [&](const QString& m) { failure = m; });
    // The row is removed behind the snapshot, so the name edit cannot be posted.
    FRaw->Exec("DELETE FROM font WHERE ID=40000");
    EXPECT_FALSE(model.setData(model.index(0, 0), "lost"));
    EXPECT_FALSE(failure.isEmpty());
    // The failure is sent through PostFailed and the cell still shows the old name.
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "b");
}

TEST_F(RowSetTest, ModelKeepsTheGridsCurrentRowInStepWithTheCursor) {
    TRowSetModel model(*FSet, FontColumns());
    QList<int> current;
    QObject::connect(&model, &TRowSetModel::CurrentRowChanged, [&](int r) { current << r; });
    // Moving the row set directly also reports the new row through the model's signal.
    FSet->MoveTo(2);
    EXPECT_TRUE(model.MoveCursor(1));
    EXPECT_EQ(FSet->RecNo(), 1);
    // An out-of-range row returns false and leaves the current row at 1.
    EXPECT_FALSE(model.MoveCursor(9));
    EXPECT_EQ(model.CurrentRow(), 1);
    // Requery resets the cursor to 0, which is reported as the third change.
    FSet->Requery();
    EXPECT_EQ(current, (QList<int>{2, 1, 0}));
}
