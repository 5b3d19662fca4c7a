/*
 * Builds the column list of each store table and the CREATE TABLE text made from it. The plain
 * tables (file, fileext, allext) list their columns here through Columns, which always puts the
 * autoincrement ID first. The record tables (templet, font, img) take their columns, in order,
 * from the record field tables through FromFields. UpgradeColumns reuses FromFields without the
 * key. CreateTableSql joins what StoreColumns returns, so an unknown name gives an empty list and
 * an empty statement.
 */
#include "store/StoreSchema.h"
#include "store/RecordFields.h"

namespace {

// Jet's types mapped to SQLite: bit/INT -> integer affinity (booleans -1/0), text/varchar ->
// TEXT affinity. The template and watermark tables take theirs from the record field tables.
const QString kId = QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
const QString kBit = QStringLiteral("BIT");
const QString kInt = QStringLiteral("INTEGER");
const QString kText = QStringLiteral("TEXT");
QString Varchar(int n) {
    return QStringLiteral("VARCHAR(%1)").arg(n);
}

// Prepends ID with kId, then appends each pair in the order given. For example, allext becomes "ID
// INTEGER PRIMARY KEY AUTOINCREMENT" followed by "Ext VARCHAR(40)".
QList<TColumnDef> Columns(std::initializer_list<std::pair<const char*, QString>> defs) {
    QList<TColumnDef> out;
    out.append({QStringLiteral("ID"), kId});
    for (const auto& [name, type] : defs)
        out.append({QString::fromLatin1(name), type});
    return out;
}

// The columns of a record's table, ID first, as its field table lists them.
template <class TRec>
QList<TColumnDef> FromFields(const std::vector<TRecordField<TRec>>& fields, bool withKey = true) {
    QList<TColumnDef> out;
    // With withKey false, every field of kind Key is dropped. No ID is added here: the key column,
    // when kept, comes from the field table itself.
    for (const TRecordField<TRec>& f : fields)
        if (withKey || f.Kind != TFieldKind::Key)
            out.append({QString::fromLatin1(f.Column), QString::fromLatin1(f.SqlType)});
    return out;
}

} // namespace

const QStringList& StoreTables() {
    static const QStringList names{QStringLiteral("file"),   QStringLiteral("fileext"),
                                   QStringLiteral("allext"), QStringLiteral("templet"),
                                   QStringLiteral("font"),   QStringLiteral("img")};
    return names;
}

QList<TColumnDef> StoreColumns(const QString& table) {
    // Only the comparison is lower-cased, so "FILE" matches file. The caller's own spelling is
    // what later goes into the statement text.
    const QString t = table.toLower();
    if (t == QLatin1String("file"))
        return Columns({{"path", kText},
                        {"ppath", kText},
                        {"type", kBit},
                        {"Ext", Varchar(10)},
                        {"OriPixel", Varchar(255)},
                        {"OriSize", Varchar(255)},
                        {"CurPixel", Varchar(255)},
                        {"CurSize", Varchar(255)},
                        {"IsSel", kBit}});
    if (t == QLatin1String("fileext")) return Columns({{"fid", kInt}, {"Ext", Varchar(40)}, {"IsSel", kBit}});
    if (t == QLatin1String("allext")) return Columns({{"Ext", Varchar(40)}});
    if (t == QLatin1String("templet")) return FromFields(TempletFields());
    if (t == QLatin1String("font")) return FromFields(FontInfoFields());
    if (t == QLatin1String("img")) return FromFields(ImagesInfoFields());
    return {};
}

QList<TColumnDef> UpgradeColumns(const QString& table) {
    // A key cannot be added to a table that has rows; every other column can.
    const QString t = table.toLower();
    if (t == QLatin1String("templet")) return FromFields(TempletFields(), false);
    if (t == QLatin1String("font")) return FromFields(FontInfoFields(), false);
    if (t == QLatin1String("img")) return FromFields(ImagesInfoFields(), false);
    return {};
}

QString CreateTableSql(const QString& table) {
    const QList<TColumnDef> cols = StoreColumns(table);
    // An unknown table has no columns, so the result is the empty string rather than a statement
    // with an empty column list.
    if (cols.isEmpty()) return {};
    QStringList parts;
    for (const TColumnDef& c : cols)
        parts << c.Name + QLatin1Char(' ') + c.Type;
    // The name goes in as the caller wrote it. For example, "Font" gives "CREATE TABLE Font (ID
    // ..., ...)".
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table, parts.join(QStringLiteral(", ")));
}
