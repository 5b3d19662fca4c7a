// Prepares a program folder for the end-to-end batch benchmark (run_batch.sh): DB4.MDB
// with one template holding the reference job "wm" (the text "© 2024 示例水印", 72 px,
// white at 50 %, turned 30 degrees, bottom-right 40 px in; the logo at 50 % top-left) and
// settings for JPEG quality 90 with EXIF kept, no backups, the same names.
// Usage: bench_batch HOME LOGO.png
#include "settings/OptionsFile.h"
#include "store/DataMod.h"
#include "store/Records.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

namespace {
// Builds "UPDATE table SET c1=?,c2=?,... WHERE ID=?", binds the values in list order and then the
// id last, so placeholders and bindings line up. For example, table img, id 3 and {IAlpha 128,
// IPosition 1} give "UPDATE img SET IAlpha=?,IPosition=? WHERE ID=?" bound to 128, 1 and 3. Table
// and column names go into the SQL text as given, and only the values are bound. On a failed exec
// it returns false with the driver's message in err, while an id that matches no row still returns
// true.
bool Update(TDm& dm, const QString& table, qint32 id, const QList<QPair<QString, QVariant>>& values,
            QString& err) {
    QStringList sets;
    for (const auto& v : values)
        sets << v.first + QStringLiteral("=?");
    QSqlQuery q(dm.Connection());
    q.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE ID=?").arg(table, sets.join(u',')));
    for (const auto& v : values)
        q.addBindValue(v.second);
    q.addBindValue(id);
    if (!q.exec()) {
        err = q.lastError().text();
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 3) {
        err << "usage: bench_batch HOME LOGO.png\n";
        return 2;
    }
    // The trailing slash lets home + kDbFileName name a file inside the folder.
    const QString home = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath() + u'/';
    const QString logo = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    QDir().mkpath(home);
    // This is set before the store object exists and before the options are saved.
    qputenv("QUILLMARK_HOME", home.toLocal8Bit());
    TDm dm;
    QString e;
    // Every failing step leaves its message in e, and this prints it and exits with 1; a wrong
    // argument count exits with 2 instead.
    const auto fail = [&] {
        err << e << '\n';
        return 1;
    };
    if (!dm.PrepareDatabase(home + kDbFileName, e)) return fail();
    // Each create step reports failure as id 0, which stops the run before any row is updated.
    const qint32 t = CreateTemplet(dm, e);
    if (t == 0) return fail();
    TTemplateState st;
    const qint32 f = CreateFontMark(dm, st, t, -1, e);
    if (f == 0) return fail();
    const qint32 i = CreateImageMark(dm, st, t, -1, e);
    if (i == 0) return fail();
    if (!Update(dm, QStringLiteral("font"), f,
                {{"FText", QStringLiteral("© 2024 示例水印")},
                 {"FName", QStringLiteral("Noto Serif CJK SC")},
                 {"FSize", 72},
                 {"FColor", 0xFFFFFF},
                 {"FAlpha", 128},
                 {"FAngle", 30},
                 {"FPosition", 1},
                 {"FOrient", 9},
                 {"FOffsetX", 40},
                 {"FOffsetY", 40}},
                e) ||
        !Update(dm, QStringLiteral("img"), i,
                {{"IPath", logo},
                 {"IAlpha", 128},
                 {"IPosition", 1},
                 {"IOrient", 1},
                 {"IOffsetX", 40},
                 {"IOffsetY", 40}},
                e))
        return fail();
    dm.CloseDatabase(e);
    // Starting from the defaults means only the fields set below differ from them, and only the
    // Main group is written.
    TOptions o = DefaultOptions();
    o.UDSelFormat = true;
    o.CQuality = 90;
    o.SaveExif = true;
    o.BakSource = false;
    o.UDRename = true;
    o.OverrightExist = true;
    o.UDWaterMode = true;
    o.InclSubDir = false;
    if (!SaveOptionGroup(o, TOptionGroup::Main, e)) return fail();
    return 0;
}
