// Template and watermark records: creation, copies, names, neighbours, flags, deletes, reads.
#include "store/Records.h"
#include "StoreFixture.h"
#include "store/RecordFields.h"
#include <QDateTime>
#include <functional>

namespace {

// Fixture that prepares a fresh database through the store and also keeps a second raw connection
// to the same file, so tests can read rows directly instead of through the store's views.
class RecordsTest : public StoreTest {
  protected:
    // The raw connection is opened only after Start has prepared the file, so it sees the tables
    // the store created.
    void SetUp() override {
        StoreTest::SetUp();
        Start();
        FRaw = std::make_unique<TRawDb>(DbPath());
    }
    // A failed create is a non-fatal expectation that prints the store's error text; the id is
    // still returned, so the test carries on with 0.
    qint32 NewTemplet() {
        QString err;
        const qint32 id = CreateTemplet(Dm(), err);
        EXPECT_GT(id, 0) << err.toStdString();
        return id;
    }
    // With copy at -1 a mark is created with the creation values; with an index it duplicates that
    // entry of FSt.FontInfoList. Success must also leave err empty.
    qint32 NewFont(qint32 tem, int copy = -1) {
        QString err;
        const qint32 id = CreateFontMark(Dm(), FSt, tem, copy, err);
        EXPECT_GT(id, 0) << err.toStdString();
        EXPECT_TRUE(err.isEmpty());
        return id;
    }
    // Same as NewFont for image marks, except an error text left on success is not checked.
    qint32 NewImage(qint32 tem, int copy = -1) {
        QString err;
        const qint32 id = CreateImageMark(Dm(), FSt, tem, copy, err);
        EXPECT_GT(id, 0) << err.toStdString();
        return id;
    }
    // Ordering by ID gives the names in creation order, limited to one template's rows.
    QStringList Names(const QString& table, qint32 tem) const {
        return FRaw->Column(
            QStringLiteral("SELECT name FROM %1 WHERE TemID=%2 ORDER BY ID").arg(table).arg(tem));
    }

    std::unique_ptr<TRawDb> FRaw;
    // The in-memory state the mark functions append to, remove from and move the current index of.
    TTemplateState FSt;
};

// Every field of a record, for comparing whole records.
QVariantList Fields(const TFontInfo& f) {
    // Both records are flattened in the same fixed order, so two records compare equal only if
    // every listed field matches; a field left out of this list is never compared.
    return {f.FAlpha,  f.FBlur,        f.FNoise,   f.FAngle,    f.FSplash,      f.FSize,    f.FCharSet,
            f.SBlur,   f.SAlpha,       f.SOffsetX, f.SOffsetY,  f.FPosition,    f.FOffsetX, f.FOffsetY,
            f.FOrient, f.FHpx,         f.FVpx,     f.FRowN,     f.FColumnN,     f.FColor,   f.SColor,
            f.FText,   f.FName,        f.FIsDis,   f.FIsLoc,    f.FVMirror,     f.FHMirror, f.OutLine,
            f.FShadow, f.Overstriking, f.Slant,    f.Underline, f.StrikeThrough};
}
// The image counterpart of the font list above, with the same rule that only listed fields take
// part in comparisons.
QVariantList Fields(const TImagesInfo& i) {
    return {i.IScaling,  i.IAlpha, i.IAngle,   i.IOffsetX, i.IOffsetY, i.IOrient,
            i.IPosition, i.IHpx,   i.IVpx,     i.IRowN,    i.IColumnN, i.IPath,
            i.IIsDis,    i.IIsLoc, i.IVMirror, i.IHMirror, i.IRemove};
}

} // namespace

TEST_F(RecordsTest, TemplatesAreNamedByTheFirstFreeNumberWithTheirCreationValues) {
    // IDs only grow, even when a name number is later reused.
    const qint32 t1 = NewTemplet(), t2 = NewTemplet(), t3 = NewTemplet();
    EXPECT_LT(t1, t2);
    EXPECT_LT(t2, t3);
    EXPECT_EQ(FRaw->Column("SELECT name FROM templet ORDER BY ID"), (QStringList{"模板1", "模板2", "模板3"}));
    QString err;
    // Deleting the middle template returns the next higher one, t3, as the new neighbour.
    EXPECT_EQ(DeleteTemplet(Dm(), t2, err), t3);
    EXPECT_TRUE(err.isEmpty());
    // The new template takes the first free number, 2, but gets the highest ID, so ordered by ID
    // the names read 1, 3, 2.
    NewTemplet();
    EXPECT_EQ(FRaw->Column("SELECT name FROM templet ORDER BY ID"), (QStringList{"模板1", "模板3", "模板2"}));

    // The template view must be reloaded before Locate can find the row by ID.
    Dm().ReloadView(vkTemplet, 0);
    ASSERT_TRUE(Dm().AdqTem().Locate("ID", t1));
    const TTemplet t = TempletFromRecord(Dm().AdqTem().Record());
    EXPECT_EQ(t.ID, t1);
    EXPECT_EQ(t.name, "模板1");
    EXPECT_TRUE(t.Def);
    EXPECT_FALSE(t.Border);
    // The creation values: BAlpha 200, BPos 1, and the other border numbers 0, which the sum
    // checks at once.
    EXPECT_EQ(t.BAlpha, 200);
    EXPECT_EQ(t.BPos, 1);
    EXPECT_EQ(t.BStyle + t.BColor + t.TopW + t.RightW + t.BottomW + t.LeftW, 0);
    // The stamp only has to lie within two minutes of now, which leaves room for a slow run.
    EXPECT_LT(std::abs(t.UpdateTime.secsTo(QDateTime::currentDateTime())), 120);
    // The border points are not written at creation: Null, read as 0.
    EXPECT_EQ(FRaw->Scalar("SELECT COUNT(*) FROM templet WHERE PD1X IS NULL AND PD3Y IS NULL").toInt(), 3);
    EXPECT_EQ(t.PD1X + t.PD1Y + t.PD2X + t.PD2Y + t.PD3X + t.PD3Y, 0.0f);
    // The first template created is the default one, matching its Def flag.
    EXPECT_EQ(Dm().GetDefaultId(vkTemplet), t1);
}

namespace {

// Every column of a new row against the field table: its value for new rows, stored as the
// store keeps it, or Null where the table gives none; the name, owner, key and time are the
// store's to fill.
template <class TRec>
void ExpectTableDefaults(const TRawDb& raw, const char* table, qint32 id,
                         const std::vector<TRecordField<TRec>>& fields) {
    // Puts the table name on every failure message from this helper.
    SCOPED_TRACE(table);
    QSqlQuery q(raw.Db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT * FROM %1 WHERE ID=%2").arg(QLatin1String(table)).arg(id)));
    ASSERT_TRUE(q.next());
    const QSqlRecord row = q.record();
    for (const TRecordField<TRec>& f : fields) {
        // Columns the store fills itself are skipped: keys, times, foreign keys and the name
        // column.
        if (f.Kind == TFieldKind::Key || f.Kind == TFieldKind::Time || f.Kind == TFieldKind::ForeignKey ||
            qstrcmp(f.Column, "name") == 0)
            continue;
        const QVariant got = row.value(QLatin1String(f.Column));
        // A field with no value for new rows must come out Null in the file, not 0 or an empty
        // string.
        if (!f.Default.isValid()) {
            EXPECT_TRUE(got.isNull()) << f.Column << " holds " << got.toString().toStdString();
            continue;
        }
        // StoredValue turns the table's value into the form kept in the file, such as a true flag
        // being read back as -1 elsewhere in these tests.
        const QVariant want = StoredValue(f, f.Default);
        // Text columns compare as strings; every other kind compares through toLongLong.
        if (f.Kind == TFieldKind::Text)
            EXPECT_EQ(got.toString(), want.toString()) << f.Column;
        else
            EXPECT_EQ(got.toLongLong(), want.toLongLong()) << f.Column;
    }
}

} // namespace

// The field tables are the one place of the creation values: a new template and new marks
// hold exactly the tables' values, column by column.
TEST_F(RecordsTest, NewRowsHoldTheFieldTablesValuesForNewRows) {
    const qint32 tem = NewTemplet();
    // One check per table against its field list: the template row here, then a font mark and an
    // image mark of that template.
    ExpectTableDefaults(*FRaw, "templet", tem, TempletFields());
    ExpectTableDefaults(*FRaw, "font", NewFont(tem), FontInfoFields());
    ExpectTableDefaults(*FRaw, "img", NewImage(tem), ImagesInfoFields());
}

TEST_F(RecordsTest, WatermarkNamesAreUniqueWithinTheirTemplateOnly) {
    const qint32 a = NewTemplet(), b = NewTemplet();
    NewFont(a);
    NewFont(b);
    NewFont(a);
    NewImage(b);
    // Numbering is per template: template a holds numbers 1 and 2 while b starts again at 1.
    EXPECT_EQ(Names("font", a), (QStringList{"文字1", "文字2"}));
    EXPECT_EQ(Names("font", b), QStringList{"文字1"});
    EXPECT_EQ(Names("img", b), QStringList{"图片1"});
    // Scoped to template a, numbers 1 and 2 are taken, so 3 is the first free one.
    EXPECT_EQ(MakeUniqueName(Dm(), "font", "文字", true, "TemID", a), "文字3");
    // Unscoped, the whole font table counts: 1 and 2 are used across both templates, so again 3.
    EXPECT_EQ(MakeUniqueName(Dm(), "font", "文字", false, {}, {}), "文字3");
    // A quote in the prefix is kept as is and the name still gets number 1.
    EXPECT_EQ(MakeUniqueName(Dm(), "templet", "it's ", false, {}, {}), "it's 1");
    // Names that reach the statement text are checked; values never do.
    EXPECT_THROW(MakeUniqueName(Dm(), "font;DROP TABLE img", "x", false, {}, {}), TStoreError);
    // The filter argument is statement text too, so one carrying extra conditions is refused with
    // TStoreError.
    EXPECT_THROW(GetNeighbourId(Dm(), "font", 1, true, 1, "TemID=1 OR 1"), TStoreError);
}

TEST_F(RecordsTest, NewTextWatermarkHasTheCreationValuesAndACopyDuplicatesTheCurrentOne) {
    const qint32 tem = NewTemplet();
    const qint32 first = NewFont(tem);
    // Creating a mark also appends it to the state's list.
    ASSERT_EQ(FSt.FontInfoList.size(), 1u);
    const TFontInfo& created = *FSt.FontInfoList[0];
    EXPECT_EQ(created.FId, first);
    // A new mark's creation values equal a default-constructed TFontInfo.
    EXPECT_EQ(Fields(created), Fields(TFontInfo{}));
    // The concatenation reads name, IsDis -1 (shown), IsLoc 0 (unlocked), the template id, then
    // Def -1.
    EXPECT_EQ(FRaw->Column(
                  QStringLiteral("SELECT name||IsDis||IsLoc||TemID||Def FROM font WHERE ID=%1").arg(first)),
              QStringList{QStringLiteral("文字1-10%1-1").arg(tem)});

    // The one being edited: changed, hidden and locked; its copy keeps the values but is shown and unlocked.
    TFontInfo& cur = *FSt.FontInfoList[0];
    cur.FText = "第一行\r\n第二行";
    cur.FName = "Noto Sans";
    cur.FSize = 30;
    cur.FColor = 0x123456;
    cur.SOffsetX = -7;
    cur.FAngle = 359;
    cur.Slant = cur.FShadow = cur.FHMirror = true;
    cur.FIsDis = false;
    cur.FIsLoc = true;
    // Index 0 names the entry just edited, so the copy starts from its in-memory values rather
    // than from the row in the file.
    const qint32 copy = NewFont(tem, 0);
    ASSERT_EQ(FSt.FontInfoList.size(), 2u);
    const TFontInfo& dup = *FSt.FontInfoList[1];
    EXPECT_EQ(dup.FId, copy);
    // The expected copy is the edited entry with only the shown and locked flags flipped back.
    TFontInfo expected = cur;
    expected.FIsDis = true;
    expected.FIsLoc = false;
    EXPECT_EQ(Fields(dup), Fields(expected));
    // The copy still gets the next free name rather than the source's name.
    EXPECT_EQ(Names("font", tem), (QStringList{"文字1", "文字2"}));

    QString err;
    EXPECT_EQ(CreateFontMark(Dm(), FSt, tem, 5, err), 0); // no record there to copy
    // A failed create reports under its head text.
    EXPECT_TRUE(err.startsWith("创建文字水印失败，原因: "));
    // A failed copy leaves both the list and the table as they were.
    EXPECT_EQ(FSt.FontInfoList.size(), 2u);
    EXPECT_EQ(FRaw->Scalar("SELECT COUNT(*) FROM font").toInt(), 2);
}

TEST_F(RecordsTest, NewImageWatermarkHasTheCreationValuesAndACopyDuplicatesTheCurrentOne) {
    const qint32 tem = NewTemplet();
    NewImage(tem);
    // New image marks also equal a default-constructed record.
    EXPECT_EQ(Fields(*FSt.ImagesInfoList[0]), Fields(TImagesInfo{}));
    TImagesInfo& cur = *FSt.ImagesInfoList[0];
    // The quote in the path checks that values are stored exactly as given.
    cur.IPath = "/home/u/WaterImages/logo's.png";
    cur.IScaling = 5000;
    cur.IOffsetY = -300;
    cur.IRemove = cur.IVMirror = true;
    cur.IIsLoc = true;
    cur.IIsDis = false;
    NewImage(tem, 0);
    TImagesInfo expected = cur;
    expected.IIsDis = true;
    expected.IIsLoc = false;
    EXPECT_EQ(Fields(*FSt.ImagesInfoList[1]), Fields(expected));
    // As with text marks, the copy gets the next free name.
    EXPECT_EQ(Names("img", tem), (QStringList{"图片1", "图片2"}));
}

TEST_F(RecordsTest, DeletingAWatermarkReturnsItsNeighbourInTheSameTemplate) {
    const qint32 tem = NewTemplet(), other = NewTemplet();
    const qint32 a = NewFont(tem);
    NewFont(other); // an ID between a and b that belongs to another template
    const qint32 b = NewFont(tem);
    const qint32 c = NewFont(tem);
    // ReadMarks rebuilds the font list from the file in ID order, giving a, b, c at indexes 0 to
    // 2; the error string is a throwaway.
    ASSERT_TRUE(ReadMarks(Dm(), FSt, tem, vkFont, *std::make_unique<QString>()));
    ASSERT_EQ(FSt.FontInfoList.size(), 3u);
    FSt.CurFontIndex = 2; // on c
    QString err;
    EXPECT_EQ(DeleteFontMark(Dm(), FSt, tem, b, err), c); // a middle one: the next higher
    EXPECT_TRUE(err.isEmpty());
    ASSERT_EQ(FSt.FontInfoList.size(), 2u);
    // The current entry keeps pointing at c, whose index drops from 2 to 1 once b is removed.
    EXPECT_EQ(FSt.CurFontIndex, 1); // still on c
    EXPECT_EQ(FindFontIndex(FSt, c), 1);
    EXPECT_EQ(FindFontIndex(FSt, b), -1);
    EXPECT_EQ(DeleteFontMark(Dm(), FSt, tem, c, err), a); // the highest: the next lower
    // The current entry itself was deleted, so no entry is current.
    EXPECT_EQ(FSt.CurFontIndex, -1);
    EXPECT_EQ(DeleteFontMark(Dm(), FSt, tem, a, err), 0); // the only one
    EXPECT_TRUE(FSt.FontInfoList.empty());
    // The other template's mark sits between a and b by ID but is never chosen as a neighbour or
    // removed.
    EXPECT_EQ(Names("font", other), QStringList{"文字1"});

    const qint32 i1 = NewImage(tem), i2 = NewImage(tem);
    // Current is i2; deleting i1 before it moves the index from 1 to 0.
    FSt.CurImageIndex = 1;
    EXPECT_EQ(DeleteImageMark(Dm(), FSt, tem, i1, err), i2);
    EXPECT_EQ(FSt.CurImageIndex, 0);
    EXPECT_EQ(FindImageIndex(FSt, i2), 0);
}

TEST_F(RecordsTest, ShowingOrLockingAllTouchesOneTemplateOnly) {
    const qint32 tem = NewTemplet(), other = NewTemplet();
    NewFont(tem);
    NewFont(tem);
    NewFont(other);
    NewImage(tem);
    NewImage(other);
    QString err;
    // Codes pair with values by position: IsDis becomes false and IsLoc true. The middle code's
    // pair does not make the call fail.
    ASSERT_TRUE(SetAllFontFlags(Dm(), tem, {fcIsDis, 99, fcIsLoc}, {false, false, true}, err))
        << err.toStdString();
    // Both of tem's rows read 0-1 (shown off, locked), while the other template's row keeps its
    // creation values -1 and 0.
    EXPECT_EQ(
        FRaw->Column("SELECT TemID||':'||IsDis||IsLoc FROM font ORDER BY ID"),
        (QStringList{QString("%1:0-1").arg(tem), QString("%1:0-1").arg(tem), QString("%1:-10").arg(other)}));
    // Only the other template's image changes; tem's image keeps -1 and 0.
    ASSERT_TRUE(SetAllImageFlags(Dm(), other, {fcIsLoc}, {true}, err));
    EXPECT_EQ(FRaw->Column("SELECT TemID||':'||IsDis||IsLoc FROM img ORDER BY ID"),
              (QStringList{QString("%1:-10").arg(tem), QString("%1:-1-1").arg(other)}));
    EXPECT_TRUE(SetAllImageFlags(Dm(), other, {}, {}, err)); // nothing to set is not an error
    // One code with no value to go with it is refused with the update head text.
    EXPECT_FALSE(SetAllFontFlags(Dm(), tem, {fcIsDis}, {}, err));
    EXPECT_TRUE(err.startsWith("更新文字水印失败，原因: "));
}

TEST_F(RecordsTest, DeletingATemplateRemovesItsWatermarksAndNoOneElses) {
    const qint32 a = NewTemplet(), b = NewTemplet();
    NewFont(a);
    NewImage(a);
    NewImage(a);
    NewFont(b);
    NewImage(b);
    QString err;
    // Deleting the higher template returns the remaining one as its neighbour.
    EXPECT_EQ(DeleteTemplet(Dm(), b, err), a);
    // Only template a's id remains in either watermark table, so b's marks went with it.
    EXPECT_EQ(FRaw->Column("SELECT DISTINCT TemID FROM font UNION SELECT DISTINCT TemID FROM img"),
              QStringList{QString::number(a)});
    EXPECT_EQ(FRaw->Scalar("SELECT COUNT(*) FROM img").toInt(), 2);
    // Deleting the last template returns 0 and leaves all three tables empty.
    EXPECT_EQ(DeleteTemplet(Dm(), a, err), 0);
    EXPECT_EQ(FRaw->Scalar("SELECT (SELECT COUNT(*) FROM templet)+(SELECT COUNT(*) FROM font)+"
                           "(SELECT COUNT(*) FROM img)")
                  .toInt(),
              0);
}

TEST_F(RecordsTest, ReadMarksLoadsATemplatesWatermarksInOrderWithWideIds) {
    // Rows go in out of ID order and with IDs above 32767, so the read must sort by ID and keep
    // wide ids intact.
    FRaw->Exec("INSERT INTO font(ID, name, TemID, FText, FSize, IsDis, IsLoc) VALUES(40005, 'b', 3, 'two', "
               "12, 0, -1)");
    // Only a few columns are given; the rest stay Null.
    FRaw->Exec("INSERT INTO font(ID, name, TemID, FText) VALUES(40001, 'a', 3, 'one')");
    // This row belongs to template 4 and must not be loaded for template 3.
    FRaw->Exec("INSERT INTO font(ID, name, TemID) VALUES(40003, 'x', 4)");
    FRaw->Exec("INSERT INTO img(ID, name, TemID, IPath, IScaling) VALUES(70000, 'i', 3, '/p.png', 250)");
    // A stale entry and current index are set up to show that the read replaces the list and
    // resets the index.
    FSt.FontInfoList.push_back(std::make_unique<TFontInfo>());
    FSt.CurFontIndex = 0;
    QString err;
    ASSERT_TRUE(ReadMarks(Dm(), FSt, 3, vkAll, err)) << err.toStdString();
    // Only template 3's two fonts are loaded, 40001 before 40005.
    ASSERT_EQ(FSt.FontInfoList.size(), 2u);
    EXPECT_EQ(FSt.FontInfoList[0]->FText, "one");
    EXPECT_EQ(FSt.FontInfoList[1]->FId, 40005);
    EXPECT_EQ(FSt.FontInfoList[1]->FSize, 12);
    EXPECT_FALSE(FSt.FontInfoList[1]->FIsDis);
    EXPECT_TRUE(FSt.FontInfoList[1]->FIsLoc);
    EXPECT_EQ(FSt.FontInfoList[0]->FAlpha, 0); // Null reads as 0, not as a creation value
    EXPECT_EQ(FSt.CurFontIndex, -1);
    EXPECT_EQ(FindFontIndex(FSt, 40005), 1);
    EXPECT_EQ(FindImageIndex(FSt, 70000), 0);
    EXPECT_EQ(FSt.ImagesInfoList[0]->IScaling, 250);

    // ReadFontMark appends the row with that ID whatever its template, so the list grows to three.
    ASSERT_TRUE(ReadFontMark(Dm(), FSt, 40003, err));
    ASSERT_TRUE(ReadFontMark(Dm(), FSt, 99, err)); // no such row: nothing appended
    EXPECT_EQ(FSt.FontInfoList.size(), 3u);
    // The image is appended after the one already loaded, giving two.
    ASSERT_TRUE(ReadImageMark(Dm(), FSt, 70000, err));
    EXPECT_EQ(FSt.ImagesInfoList.size(), 2u);

    ASSERT_TRUE(ReadMarks(Dm(), FSt, 3, vkImage, err)); // one kind leaves the other list alone
    EXPECT_EQ(FSt.FontInfoList.size(), 3u);
    EXPECT_EQ(FSt.ImagesInfoList.size(), 1u);

    // With the image table gone, a read of both kinds fails partway.
    FRaw->Exec("DROP TABLE img");
    EXPECT_FALSE(ReadMarks(Dm(), FSt, 4, vkAll, err));
    // The error carries the read head text followed by the engine's own message.
    EXPECT_TRUE(err.startsWith("读取水印信息失败，原因: no such table: img")) << err.toStdString();
    EXPECT_EQ(FSt.FontInfoList.size(), 3u); // nothing replaced by a read that failed halfway
}

TEST_F(RecordsTest, UpdateFieldWritesThroughTheViewOfItsKind) {
    const qint32 tem = NewTemplet();
    const qint32 f = NewFont(tem);
    // Each kind's view needs a current row for UpdateField to write to; the font view is loaded
    // for this template.
    Dm().ReloadView(vkTemplet, 0);
    Dm().ReloadView(vkFont, tem);
    QList<int> scrolls;
    // Records each scroll notification, so the test can show that writing a field does not move
    // any view.
    QObject::connect(&Dm(), &TDm::AfterScroll, [&](TViewKind k) { scrolls << k; });
    QString err;
    // A quote in the value is written unchanged.
    ASSERT_TRUE(UpdateField(Dm(), vkTemplet, "name", "新'模板", err)) << err.toStdString();
    ASSERT_TRUE(UpdateField(Dm(), vkFont, "FSize", 48, err));
    ASSERT_TRUE(UpdateField(Dm(), vkFont, "FShadow", true, err));
    EXPECT_EQ(FRaw->Scalar(QStringLiteral("SELECT name FROM templet WHERE ID=%1").arg(tem)).toString(),
              "新'模板");
    // FSize 48 followed by FShadow stored as -1.
    EXPECT_EQ(FRaw->Scalar(QStringLiteral("SELECT FSize||FShadow FROM font WHERE ID=%1").arg(f)).toString(),
              "48-1");
    // The view's own snapshot shows the new value as well as the file.
    EXPECT_EQ(Dm().AdqFont().AsInt("FSize"), 48);
    EXPECT_TRUE(scrolls.isEmpty());

    EXPECT_FALSE(UpdateField(Dm(), vkImage, "IAlpha", 1, err)); // the image view has no row
    EXPECT_TRUE(err.startsWith("更新图片水印失败，原因: ")) << err.toStdString();
    // An unknown field name fails under the font update head text.
    EXPECT_FALSE(UpdateField(Dm(), vkFont, "NoSuchField", 1, err));
    EXPECT_TRUE(err.startsWith("更新文字水印失败，原因: "));
    // After a failed update the font view is not left in edit state and IsPost_Font is false.
    EXPECT_FALSE(Dm().AdqFont().IsEditing());
    EXPECT_FALSE(Dm().IsPost_Font);
}

// ---- every operation reports an engine failure under its own head text

namespace {

// One operation to run while the file is locked, with its parameter name and the head text its
// error must start with.
struct TFailCase {
    const char* Name;
    const char* Head;
    std::function<bool(TDm&, TTemplateState&, QString&)> Run; // true when the result says "failed"
};

// Parameterized over TFailCase values; it runs its own start-up inside the test instead of in
// SetUp.
class RecordFailureTest : public StoreTest, public ::testing::WithParamInterface<TFailCase> {};

} // namespace

TEST_P(RecordFailureTest, ReportsItsHeadTextAndTheEngineMessage) {
    Start();
    QString err;
    // A short busy timeout lets each locked call fail after about 50 ms instead of waiting.
    Dm().SetBusyTimeout(50);
    ASSERT_TRUE(Dm().OpenDatabase(DbPath(), err));
    {
        // One row in each table; the block closes this connection before another one takes the
        // lock.
        TRawDb raw(DbPath());
        raw.Exec("INSERT INTO templet(ID, name, Def) VALUES(1, 't', -1)");
        raw.Exec("INSERT INTO font(ID, name, TemID) VALUES(1, 'f', 1)");
        raw.Exec("INSERT INTO img(ID, name, TemID) VALUES(1, 'i', 1)");
    }
    // All views are loaded first, so the update cases have a current row to write to.
    Dm().ReloadView(vkAll, 0);
    TTemplateState st;
    // The marks are read before the lock, so the list sizes can be compared after the failed call.
    ASSERT_TRUE(ReadMarks(Dm(), st, 1, vkAll, err));
    const std::size_t fonts = st.FontInfoList.size(), images = st.ImagesInfoList.size();
    {
        // Another program holds the file locked: reads and writes fail after the busy timeout.
        TRawDb other(DbPath());
        // An exclusive transaction with a pending write keeps the store from both reading and
        // writing until ROLLBACK.
        other.Exec("BEGIN EXCLUSIVE");
        other.Exec("UPDATE templet SET name='x'");
        EXPECT_TRUE(GetParam().Run(Dm(), st, err));
        // Rolling back drops the pending rename, so the file holds only the seeded rows.
        other.Exec("ROLLBACK");
    }
    const QString head = QString::fromUtf8(GetParam().Head);
    // The message is the operation's head text directly followed by the engine's lock message.
    EXPECT_TRUE(err.startsWith(head + "database is locked")) << err.toStdString();
    // A failed operation leaves both in-memory lists at their earlier sizes.
    EXPECT_EQ(st.FontInfoList.size(), fonts);
    EXPECT_EQ(st.ImagesInfoList.size(), images);
    TRawDb raw(DbPath());
    // Counts are joined as text: 1, 1 and 1 mean nothing was created or deleted by the failed
    // operation.
    EXPECT_EQ(raw.Scalar("SELECT (SELECT COUNT(*) FROM templet)||(SELECT COUNT(*) FROM font)||"
                         "(SELECT COUNT(*) FROM img)")
                  .toString(),
              "111");
}

// Each case runs one store operation on the seeded row with ID 1; the test name comes from the
// case's Name.
INSTANTIATE_TEST_SUITE_P(
    Operations, RecordFailureTest,
    ::testing::Values(
        TFailCase{"CreateTemplet", "创建模板失败，原因: ",
                  [](TDm& dm, TTemplateState&, QString& e) { return CreateTemplet(dm, e) == 0; }},
        TFailCase{"DeleteTemplet", "删除模板失败，原因: ",
                  [](TDm& dm, TTemplateState&, QString& e) { return DeleteTemplet(dm, 1, e) == 0; }},
        TFailCase{"ReadMarks", "读取水印信息失败，原因: ",
                  [](TDm& dm, TTemplateState& st, QString& e) { return !ReadMarks(dm, st, 1, vkAll, e); }},
        TFailCase{"ReadFontMark", "读取文字水印信息失败，原因: ",
                  [](TDm& dm, TTemplateState& st, QString& e) { return !ReadFontMark(dm, st, 1, e); }},
        TFailCase{"ReadImageMark", "读取图片水印信息失败，原因: ",
                  [](TDm& dm, TTemplateState& st, QString& e) { return !ReadImageMark(dm, st, 1, e); }},
        TFailCase{
            "CreateFontMark", "创建文字水印失败，原因: ",
            [](TDm& dm, TTemplateState& st, QString& e) { return CreateFontMark(dm, st, 1, 0, e) == 0; }},
        TFailCase{
            "CreateImageMark", "创建图片水印失败，原因: ",
            [](TDm& dm, TTemplateState& st, QString& e) { return CreateImageMark(dm, st, 1, -1, e) == 0; }},
        TFailCase{"SetAllFontFlags", "更新文字水印失败，原因: ",
                  [](TDm& dm, TTemplateState&, QString& e) {
                      return !SetAllFontFlags(dm, 1, {fcIsDis}, {false}, e);
                  }},
        TFailCase{"SetAllImageFlags", "更新图片水印失败，原因: ",
                  [](TDm& dm, TTemplateState&, QString& e) {
                      return !SetAllImageFlags(dm, 1, {fcIsLoc}, {true}, e);
                  }},
        TFailCase{
            "DeleteFontMark", "删除文字水印失败，原因: ",
            [](TDm& dm, TTemplateState& st, QString& e) { return DeleteFontMark(dm, st, 1, 1, e) == 0; }},
        TFailCase{
            "DeleteImageMark", "删除图片水印失败，原因: ",
            [](TDm& dm, TTemplateState& st, QString& e) { return DeleteImageMark(dm, st, 1, 1, e) == 0; }},
        TFailCase{
            "UpdateTemplet", "更新模板失败，原因: ",
            [](TDm& dm, TTemplateState&, QString& e) { return !UpdateField(dm, vkTemplet, "BAlpha", 9, e); }},
        TFailCase{
            "UpdateFont", "更新文字水印失败，原因: ",
            [](TDm& dm, TTemplateState&, QString& e) { return !UpdateField(dm, vkFont, "FSize", 9, e); }},
        TFailCase{
            "UpdateImage", "更新图片水印失败，原因: ",
            [](TDm& dm, TTemplateState&, QString& e) { return !UpdateField(dm, vkImage, "IAlpha", 9, e); }}),
    [](const ::testing::TestParamInfo<TFailCase>& info) { return std::string(info.param.Name); });
