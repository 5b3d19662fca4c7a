#include "store/StoreSchema.h"

namespace {

// Jet's types mapped to SQLite: bit/SMALLINT/INT -> integer affinity (booleans -1/0),
// Single -> REAL, text/varchar -> TEXT affinity, DateTime -> local time text.
const QString kId = QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
const QString kBit = QStringLiteral("BIT");
const QString kSmall = QStringLiteral("SMALLINT");
const QString kInt = QStringLiteral("INTEGER");
const QString kSingle = QStringLiteral("REAL");
const QString kText = QStringLiteral("TEXT");
const QString kTime = QStringLiteral("DATETIME");
QString Varchar(int n) {
    return QStringLiteral("VARCHAR(%1)").arg(n);
}

QList<TColumnDef> Columns(std::initializer_list<std::pair<const char*, QString>> defs) {
    QList<TColumnDef> out;
    out.append({QStringLiteral("ID"), kId});
    for (const auto& [name, type] : defs)
        out.append({QString::fromLatin1(name), type});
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
    if (t == QLatin1String("templet"))
        return Columns({{"name", Varchar(255)},
                        {"UpdateTime", kTime},
                        {"Def", kBit},
                        {"Border", kBit},
                        {"BAlpha", kSmall},
                        {"BColor", kInt},
                        {"BStyle", kSmall},
                        {"BPos", kSmall},
                        {"TopW", kSmall},
                        {"RightW", kSmall},
                        {"BottomW", kSmall},
                        {"LeftW", kSmall},
                        {"PD1X", kSingle},
                        {"PD1Y", kSingle},
                        {"PD2X", kSingle},
                        {"PD2Y", kSingle},
                        {"PD3X", kSingle},
                        {"PD3Y", kSingle}});
    if (t == QLatin1String("font"))
        return Columns(
            {{"name", Varchar(255)}, {"IsDis", kBit},      {"IsLoc", kBit},         {"TemID", kInt},
             {"Def", kBit},          {"FAlpha", kSmall},   {"FBlur", kSmall},       {"FNoise", kSmall},
             {"FAngle", kSmall},     {"FSplash", kSmall},  {"FName", Varchar(255)}, {"FSize", kSmall},
             {"FColor", kInt},       {"FCharSet", kSmall}, {"SColor", kInt},        {"SBlur", kSmall},
             {"SAlpha", kSmall},     {"SOffsetX", kSmall}, {"SOffsetY", kSmall},    {"FPosition", kSmall},
             {"FOffsetX", kSmall},   {"FOffsetY", kSmall}, {"FOrient", kSmall},     {"FHPx", kSmall},
             {"FVPx", kSmall},       {"FRowN", kSmall},    {"FColumnN", kSmall},    {"FText", kText},
             {"FVMirror", kBit},     {"FHMirror", kBit},   {"OutLine", kBit},       {"FShadow", kBit},
             {"Overstriking", kBit}, {"Slant", kBit},      {"Underline", kBit},     {"StrikeThrough", kBit}});
    if (t == QLatin1String("img"))
        return Columns(
            {{"name", Varchar(255)}, {"IsDis", kBit},      {"IsLoc", kBit},      {"TemID", kInt},
             {"Def", kBit},          {"IScaling", kSmall}, {"IAlpha", kSmall},   {"IAngle", kSmall},
             {"IPosition", kSmall},  {"IOffsetX", kSmall}, {"IOffsetY", kSmall}, {"IOrient", kSmall},
             {"IHPx", kSmall},       {"IVPx", kSmall},     {"IRowN", kSmall},    {"IColumnN", kSmall},
             {"IPath", kText},       {"IVMirror", kBit},   {"IHMirror", kBit},   {"IRemove", kBit}});
    return {};
}

QString CreateTableSql(const QString& table) {
    const QList<TColumnDef> cols = StoreColumns(table);
    if (cols.isEmpty()) return {};
    QStringList parts;
    for (const TColumnDef& c : cols)
        parts << c.Name + QLatin1Char(' ') + c.Type;
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table, parts.join(QStringLiteral(", ")));
}
