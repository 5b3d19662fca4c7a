// The field tables against the store: every column of templet, font and img is in its table
// with the type a database of earlier versions has, a new row holds the values written out here
// (not taken from the code), and a distinct value written through the view and the editor's
// field setter reaches its own column and its own member, and reads back from the row. The
// members are named here, so two rows of a table that swap members show.
#include "store/RecordFields.h"
#include "StoreFixture.h"
#include "store/EditorFields.h"
#include "store/Records.h"
#include <QDateTime>
#include <functional>

namespace {

const QVariant kNull;                         // the column stays Null and reads as 0
const QVariant kNow(QStringLiteral("<now>")); // the creation time
bool IsNow(const QVariant& v) {
    return v.typeId() == QMetaType::QString && v.toString() == QLatin1String("<now>");
}

template <class TRec> struct TColumn {
    const char* Name;
    const char* Type;                            // declared type; ID: INTEGER PRIMARY KEY
    std::function<QVariant(const TRec&)> Member; // empty: the record has none
    QVariant Created;                            // what a new row holds
    bool Filled = false;                         // made by the store for each row: ID, name, owner, time
};

#define MEMBER(m) [](const auto& r) { return QVariant::fromValue(r.m); }
const QVariant t(true), f(false);

// A fresh database: the first template and its first watermarks have ID 1.
const std::vector<TColumn<TTemplet>> kTemplet = {
    {"ID", "INTEGER", MEMBER(ID), 1, true},
    {"name", "VARCHAR(255)", MEMBER(name), QStringLiteral("模板1"), true},
    {"UpdateTime", "DATETIME", MEMBER(UpdateTime), kNow, true},
    {"Def", "BIT", MEMBER(Def), t},
    {"Border", "BIT", MEMBER(Border), f},
    {"BAlpha", "SMALLINT", MEMBER(BAlpha), 200},
    {"BColor", "INTEGER", MEMBER(BColor), 0},
    {"BStyle", "SMALLINT", MEMBER(BStyle), 0},
    {"BPos", "SMALLINT", MEMBER(BPos), 1},
    {"TopW", "SMALLINT", MEMBER(TopW), 0},
    {"RightW", "SMALLINT", MEMBER(RightW), 0},
    {"BottomW", "SMALLINT", MEMBER(BottomW), 0},
    {"LeftW", "SMALLINT", MEMBER(LeftW), 0},
    {"PD1X", "REAL", MEMBER(PD1X), kNull},
    {"PD1Y", "REAL", MEMBER(PD1Y), kNull},
    {"PD2X", "REAL", MEMBER(PD2X), kNull},
    {"PD2Y", "REAL", MEMBER(PD2Y), kNull},
    {"PD3X", "REAL", MEMBER(PD3X), kNull},
    {"PD3Y", "REAL", MEMBER(PD3Y), kNull},
};

const std::vector<TColumn<TFontInfo>> kFont = {
    {"ID", "INTEGER", MEMBER(FId), 1, true},
    {"name", "VARCHAR(255)", {}, QStringLiteral("文字1"), true},
    {"IsDis", "BIT", MEMBER(FIsDis), t},
    {"IsLoc", "BIT", MEMBER(FIsLoc), f},
    {"TemID", "INTEGER", {}, 1, true},
    {"Def", "BIT", {}, t},
    {"FAlpha", "SMALLINT", MEMBER(FAlpha), 255},
    {"FBlur", "SMALLINT", MEMBER(FBlur), 0},
    {"FNoise", "SMALLINT", MEMBER(FNoise), 0},
    {"FAngle", "SMALLINT", MEMBER(FAngle), 0},
    {"FSplash", "SMALLINT", MEMBER(FSplash), 0},
    {"FName", "VARCHAR(255)", MEMBER(FName), QStringLiteral("宋体")},
    {"FSize", "SMALLINT", MEMBER(FSize), 72},
    {"FColor", "INTEGER", MEMBER(FColor), 0},
    {"FCharSet", "SMALLINT", MEMBER(FCharSet), 0},
    {"SColor", "INTEGER", MEMBER(SColor), 0},
    {"SBlur", "SMALLINT", MEMBER(SBlur), 0},
    {"SAlpha", "SMALLINT", MEMBER(SAlpha), 255},
    {"SOffsetX", "SMALLINT", MEMBER(SOffsetX), 2},
    {"SOffsetY", "SMALLINT", MEMBER(SOffsetY), 2},
    {"FPosition", "SMALLINT", MEMBER(FPosition), 1},
    {"FOffsetX", "SMALLINT", MEMBER(FOffsetX), 0},
    {"FOffsetY", "SMALLINT", MEMBER(FOffsetY), 0},
    {"FOrient", "SMALLINT", MEMBER(FOrient), 1},
    {"FHPx", "SMALLINT", MEMBER(FHpx), 0},
    {"FVPx", "SMALLINT", MEMBER(FVpx), 0},
    {"FRowN", "SMALLINT", MEMBER(FRowN), 0},
    {"FColumnN", "SMALLINT", MEMBER(FColumnN), 0},
    {"FText", "TEXT", MEMBER(FText), QStringLiteral("请在这里输入文字")},
    {"FVMirror", "BIT", MEMBER(FVMirror), f},
    {"FHMirror", "BIT", MEMBER(FHMirror), f},
    {"OutLine", "BIT", MEMBER(OutLine), f},
    {"FShadow", "BIT", MEMBER(FShadow), f},
    {"Overstriking", "BIT", MEMBER(Overstriking), f},
    {"Slant", "BIT", MEMBER(Slant), f},
    {"Underline", "BIT", MEMBER(Underline), f},
    {"StrikeThrough", "BIT", MEMBER(StrikeThrough), f},
};

const std::vector<TColumn<TImagesInfo>> kImage = {
    {"ID", "INTEGER", MEMBER(IId), 1, true},
    {"name", "VARCHAR(255)", {}, QStringLiteral("图片1"), true},
    {"IsDis", "BIT", MEMBER(IIsDis), t},
    {"IsLoc", "BIT", MEMBER(IIsLoc), f},
    {"TemID", "INTEGER", {}, 1, true},
    {"Def", "BIT", {}, t},
    {"IScaling", "SMALLINT", MEMBER(IScaling), 100},
    {"IAlpha", "SMALLINT", MEMBER(IAlpha), 255},
    {"IAngle", "SMALLINT", MEMBER(IAngle), 0},
    {"IPosition", "SMALLINT", MEMBER(IPosition), 1},
    {"IOffsetX", "SMALLINT", MEMBER(IOffsetX), 0},
    {"IOffsetY", "SMALLINT", MEMBER(IOffsetY), 0},
    {"IOrient", "SMALLINT", MEMBER(IOrient), 1},
    {"IHPx", "SMALLINT", MEMBER(IHpx), 0},
    {"IVPx", "SMALLINT", MEMBER(IVpx), 0},
    {"IRowN", "SMALLINT", MEMBER(IRowN), 0},
    {"IColumnN", "SMALLINT", MEMBER(IColumnN), 0},
    {"IPath", "TEXT", MEMBER(IPath), QString()},
    {"IVMirror", "BIT", MEMBER(IVMirror), f},
    {"IHMirror", "BIT", MEMBER(IHMirror), f},
    {"IRemove", "BIT", MEMBER(IRemove), f},
};
#undef MEMBER

std::string Show(const QVariant& v) {
    return v.isNull() ? std::string("Null") : v.toString().toStdString();
}

// The column against an expected value: flags as -1/0, the time within two minutes of now.
bool ColumnHolds(const QVariant& col, const QVariant& want) {
    if (!want.isValid()) return col.isNull();
    if (IsNow(want)) {
        const QDateTime at = QDateTime::fromString(col.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return at.isValid() && std::abs(at.secsTo(QDateTime::currentDateTime())) < 120;
    }
    switch (want.typeId()) {
    case QMetaType::Bool:
        return !col.isNull() && col.toLongLong() == (want.toBool() ? -1 : 0);
    case QMetaType::QString:
        return col.toString() == want.toString(); // an empty path may be Null
    case QMetaType::Float:
        return !col.isNull() && col.toFloat() == want.toFloat();
    case QMetaType::QDateTime:
        return col.toString() == want.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return !col.isNull() && col.toLongLong() == want.toLongLong();
    }
}

// A member against the value its column holds: Null reads as 0, the empty text or false.
bool MemberHolds(const QVariant& member, const QVariant& want) {
    if (IsNow(want)) return std::abs(member.toDateTime().secsTo(QDateTime::currentDateTime())) < 120;
    if (!want.isValid()) return member.toDouble() == 0;
    if (want.typeId() == QMetaType::QDateTime) return member.toDateTime() == want.toDateTime();
    if (want.typeId() == QMetaType::QString) return member.toString() == want.toString();
    if (want.typeId() == QMetaType::Float) return member.toFloat() == want.toFloat();
    return member.toLongLong() == want.toLongLong();
}

// A value for the i-th column that no other column of the table is given and no new row holds.
QVariant Distinct(TFieldKind kind, const QVariant& created, int i) {
    switch (kind) {
    case TFieldKind::Bool:
        return !created.toBool();
    case TFieldKind::Text:
        return QStringLiteral("值 %1").arg(i);
    case TFieldKind::Float:
        return 0.25f + float(i);
    case TFieldKind::Time:
        return QDateTime(QDate(2024, 5, 6), QTime(7, 8, i));
    case TFieldKind::Color:
        return 0x010203 * (i + 1);
    default:
        return 300 + i;
    }
}

class RecordFieldsTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        Start();
        FRaw = std::make_unique<TRawDb>(DbPath());
    }

    QSqlRecord Row(const char* table, qint32 id) const {
        QSqlQuery q(FRaw->Db());
        q.prepare(QStringLiteral("SELECT * FROM %1 WHERE ID=?").arg(QLatin1String(table)));
        q.addBindValue(id);
        EXPECT_TRUE(q.exec() && q.next()) << table << " " << id;
        return q.record();
    }

    // Every column of the row and every member of both records (the one the editor keeps and
    // the one read back from the row) against `want`, a value per column.
    template <class TRec>
    void Check(const std::vector<TColumn<TRec>>& cols, const char* table, const std::vector<QVariant>& want,
               const TRec& kept, TRec (*read)(const QSqlRecord&), const std::string& when) {
        const QSqlRecord row = Row(table, 1);
        const TRec back = read(row);
        for (std::size_t i = 0; i < cols.size(); ++i) {
            const TColumn<TRec>& c = cols[i];
            EXPECT_TRUE(ColumnHolds(row.value(QLatin1String(c.Name)), want[i]))
                << when << ": column " << c.Name << " holds " << Show(row.value(QLatin1String(c.Name)))
                << ", expected " << Show(want[i]);
            if (!c.Member) continue;
            EXPECT_TRUE(MemberHolds(c.Member(back), want[i]))
                << when << ": the member of " << c.Name << " read from the row is " << Show(c.Member(back))
                << ", expected " << Show(want[i]);
            EXPECT_TRUE(MemberHolds(c.Member(kept), want[i]))
                << when << ": the member of " << c.Name << " in memory is " << Show(c.Member(kept))
                << ", expected " << Show(want[i]);
        }
    }

    // The table against the columns listed here, the database's columns and a new row; then one
    // column after another written through the view and the setter.
    template <class TRec>
    void Walk(const std::vector<TRecordField<TRec>>& fields, const std::vector<TColumn<TRec>>& cols,
              const char* table, TViewKind kind, TRec& kept, TRec (*read)(const QSqlRecord&),
              bool (*set)(TRec&, const QString&, const QVariant&)) {
        SCOPED_TRACE(table);
        // The columns of the database, in order and with their types, are those of the table.
        QStringList dbColumns, listed, tabled;
        QSqlQuery q(FRaw->Db());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT name, type FROM pragma_table_info('%1')").arg(table)));
        while (q.next())
            dbColumns << q.value(0).toString() + ' ' + q.value(1).toString();
        for (const TColumn<TRec>& c : cols)
            listed << QLatin1String(c.Name) + ' ' + QLatin1String(c.Type);
        for (const TRecordField<TRec>& fl : fields)
            tabled << QLatin1String(fl.Column) + ' ' + QString::fromLatin1(fl.SqlType).section(' ', 0, 0);
        EXPECT_EQ(dbColumns, listed);
        ASSERT_EQ(tabled, listed);

        // A new row, the record made from it, and the table's own idea of a new row.
        std::vector<QVariant> want;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            const TColumn<TRec>& c = cols[i];
            const TRecordField<TRec>& fl = fields[i];
            want.push_back(c.Created);
            EXPECT_EQ(bool(fl.Get), bool(c.Member)) << c.Name;
            EXPECT_EQ(bool(fl.Set), bool(c.Member)) << c.Name;
            if (c.Filled) {
                EXPECT_FALSE(fl.Default.isValid()) << c.Name << " is filled by the store";
                continue;
            }
            EXPECT_EQ(fl.Default.isValid(), c.Created.isValid()) << c.Name;
            if (c.Created.isValid()) {
                EXPECT_TRUE(MemberHolds(fl.Default, c.Created))
                    << c.Name << ": the table's value for a new row is " << Show(fl.Default);
            }
            if (c.Member) { // the record's own initialiser
                EXPECT_TRUE(MemberHolds(c.Member(TRec{}), c.Created))
                    << c.Name << ": a record starts as " << Show(c.Member(TRec{}));
            }
        }
        Check(cols, table, want, kept, read, "new row");

        Dm().ReloadView(kind, 1);
        ASSERT_TRUE(Dm().View(kind).Locate(QStringLiteral("ID"), 1));
        for (std::size_t i = 0; i < cols.size(); ++i) {
            const TColumn<TRec>& c = cols[i];
            if (!c.Member || fields[i].Kind == TFieldKind::Key) continue;
            const QVariant v = Distinct(fields[i].Kind, c.Created, int(i));
            QString err;
            ASSERT_TRUE(UpdateField(Dm(), kind, QLatin1String(c.Name), v, err)) << err.toStdString();
            ASSERT_TRUE(set(kept, QLatin1String(c.Name), v)) << c.Name;
            want[i] = v;
            Check(cols, table, want, kept, read, std::string("after ") + c.Name);
            if (HasFailure()) return; // the first wrong pair is the one to read
        }
    }

    std::unique_ptr<TRawDb> FRaw;
    TTemplateState FSt;
};

TEST_F(RecordFieldsTest, EveryFieldHasItsColumnItsCreationValueAndItsOwnMember) {
    QString err;
    ASSERT_EQ(CreateTemplet(Dm(), err), 1) << err.toStdString();
    ASSERT_EQ(CreateFontMark(Dm(), FSt, 1, -1, err), 1) << err.toStdString();
    ASSERT_EQ(CreateImageMark(Dm(), FSt, 1, -1, err), 1) << err.toStdString();
    ASSERT_EQ(FSt.FontInfoList.size(), 1u);
    ASSERT_EQ(FSt.ImagesInfoList.size(), 1u);

    Dm().ReloadView(vkTemplet, 0);
    TTemplet tem = TempletFromRecord(Dm().AdqTem().Record());
    Walk(TempletFields(), kTemplet, "templet", vkTemplet, tem, &TempletFromRecord, &SetTempletField);
    Walk(FontInfoFields(), kFont, "font", vkFont, *FSt.FontInfoList[0], &FontInfoFromRecord,
         &SetFontInfoField);
    Walk(ImagesInfoFields(), kImage, "img", vkImage, *FSt.ImagesInfoList[0], &ImagesInfoFromRecord,
         &SetImagesInfoField);
}

// The setter the editor calls: any case of a column, flags as the store or the controls give
// them, Null text as empty, and nothing for a column the record has no member for.
TEST(RecordFieldSetTest, TakesAnyCaseFlagsInBothFormsAndNullTextAndRefusesOtherColumns) {
    TFontInfo rec;
    EXPECT_TRUE(SetFontInfoField(rec, QStringLiteral("fhpx"), 7));
    EXPECT_EQ(rec.FHpx, 7);
    EXPECT_EQ(FindField(FontInfoFields(), u"FHpx"), FindField(FontInfoFields(), u"FHPx"));
    EXPECT_EQ(FindField(FontInfoFields(), u"FHPxx"), nullptr);

    const struct {
        QVariant Value;
        bool Flag;
    } flags[] = {{-1, true},         {0, false}, {true, true}, {false, false}, {QStringLiteral("-1"), true},
                 {QVariant(), false}};
    for (const auto& c : flags) {
        rec.FShadow = !c.Flag;
        EXPECT_TRUE(SetFontInfoField(rec, QStringLiteral("FShadow"), c.Value));
        EXPECT_EQ(rec.FShadow, c.Flag) << Show(c.Value);
    }

    rec.FText = QStringLiteral("旧");
    EXPECT_TRUE(SetFontInfoField(rec, QStringLiteral("FText"), QVariant(QMetaType::fromType<QString>())));
    EXPECT_TRUE(rec.FText.isEmpty());

    const TFontInfo before = rec;
    for (const char* none : {"name", "TemID", "Def", "NoSuchField"})
        EXPECT_FALSE(SetFontInfoField(rec, QLatin1String(none), 5)) << none;
    EXPECT_EQ(rec.FAlpha, before.FAlpha);
    TImagesInfo img;
    EXPECT_FALSE(SetImagesInfoField(img, QStringLiteral("FAlpha"), 5));
    TTemplet tem;
    EXPECT_TRUE(SetTempletField(tem, QStringLiteral("pd2y"), 1.5));
    EXPECT_EQ(tem.PD2Y, 1.5f);
}

} // namespace
