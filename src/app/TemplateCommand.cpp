/*
 * Carries out template list, export and import on the program folder's store. The action word and
 * its options are checked first, and an import file is read and checked before the store is
 * opened, so input that is refused neither makes nor changes the store. List prints a
 * tab-separated table with a star on the default; export looks up the template with that name and
 * the lowest ID and writes its JSON through WriteFileAtomic; import hands the parsed file and an
 * optional new name to ImportTemplateFile. TStoreError thrown inside any action gives exit 1.
 */
#include "app/TemplateCommand.h"
#include "app/CommandLine.h"
#include "store/SqlExec.h"
#include "store/TemplateFile.h"
#include "support/SaveFile.h"
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

namespace {

constexpr int kFailed = 1;
constexpr int kRefused = 2;

QString Usage() {
    return QStringLiteral(
        "用法：quillmark template list\n"
        "      quillmark template export NAME -o FILE\n"
        "      quillmark template import FILE [--name NAME]\n"
        "\n"
        "  list                  列出程序文件夹中的模板：名称、是否默认（*）、文字水印和图片水印的个数\n"
        "  export NAME -o FILE   把名为 NAME 的模板连同它的水印图片导出为一个模板文件（UTF-8 JSON）\n"
        "  import FILE           导入模板文件：水印图片放入 WaterImages 文件夹，名称已被占用时\n"
        "                        改名为“名称(1)”等\n"
        "\n"
        "  -o, --output FILE     export：写入的模板文件\n"
        "  --name NAME           import：导入后的模板名称（默认用文件中的名称）\n"
        "  -h, --help            显示本说明\n"
        "\n"
        "退出码：0 完成；1 无法读写数据库或文件；2 用法错误、没有这个模板或模板文件不可用\n"
        "（此时数据库不会改动）。\n");
}

int List(TDm& dm, QTextStream& out) {
    const QSqlDatabase db = dm.Connection();
    // A 0 from GetDefaultId is taken as no default and replaced in the loop by the first ID read.
    qint32 def = dm.GetDefaultId(vkTemplet);
    QSqlQuery q =
        ExecSql(db, QStringLiteral("SELECT ID, name, (SELECT COUNT(0) FROM font WHERE TemID=templet.ID), "
                                   "(SELECT COUNT(0) FROM img WHERE TemID=templet.ID) "
                                   "FROM templet ORDER BY ID"));
    bool any = false;
    while (q.next()) {
        const qint32 id = q.value(0).toInt();
        // Without a default row, the commands take the first template.
        if (def == 0) def = id;
        // The header is printed only once a row exists, so an empty store prints just the single
        // no-template line.
        if (!any) out << QStringLiteral("默认\t名称\t文字水印\t图片水印") << '\n';
        any = true;
        // A default ID that matches no row leaves every line without a star.
        out << (id == def ? QStringLiteral("*") : QString()) << '\t' << q.value(1).toString() << '\t'
            << q.value(2).toInt() << '\t' << q.value(3).toInt() << '\n';
    }
    if (!any) out << QStringLiteral("（没有模板）") << '\n';
    return 0;
}

} // namespace

int RunTemplateCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption outputOption(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                          QString(), QStringLiteral("FILE"));
    const QCommandLineOption nameOption(QStringLiteral("name"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({outputOption, nameOption, helpOption});
    // Every refusal writes the reason, a blank line and the usage text, and returns 2.
    const auto refuse = [&](const QString& message) {
        err << message << "\n\n" << Usage();
        return kRefused;
    };
    if (!parser.parse(QStringList{QStringLiteral("quillmark")} + args))
        return refuse(ParserErrorText(parser));
    if (parser.isSet(helpOption)) {
        out << Usage();
        return 0;
    }
    const QStringList words = parser.positionalArguments();
    // value(0) gives an empty string when there are no words, which the last branch catches.
    const QString action = words.value(0);
    if (action == u"list") {
        if (words.size() != 1 || parser.isSet(outputOption) || parser.isSet(nameOption))
            return refuse(QStringLiteral("list 不带参数。"));
    } else if (action == u"export") {
        if (words.size() != 2 || !parser.isSet(outputOption) || parser.value(outputOption).isEmpty())
            return refuse(QStringLiteral("export 需要模板名称和 -o 模板文件。"));
        if (parser.isSet(nameOption)) return refuse(QStringLiteral("--name 只用于 import。"));
    } else if (action == u"import") {
        if (words.size() != 2) return refuse(QStringLiteral("import 需要一个模板文件。"));
        if (parser.isSet(outputOption)) return refuse(QStringLiteral("-o 只用于 export。"));
        // A name of blanks only is refused; any other is passed on untrimmed.
        if (parser.isSet(nameOption) && parser.value(nameOption).trimmed().isEmpty())
            return refuse(QStringLiteral("--name 需要一个名称。"));
    } else {
        return refuse(action.isEmpty() ? QStringLiteral("需要 list、export 或 import。")
                                       : QStringLiteral("未知的操作：%1").arg(action));
    }

    // A file that is refused leaves everything as it was: read and check it before the
    // store is even made.
    QString message;
    TTemplateFile file;
    // words[1] exists here because import was required to have exactly two words.
    if (action == u"import" && !ReadTemplateFile(words[1], file, message)) {
        err << message << '\n';
        return kRefused;
    }
    TCommandStore store;
    // Opened with the default MakeMissing, so even list on a folder without a store makes one and
    // then reports no templates.
    if (!store.Open(err, false, message)) {
        err << message << '\n';
        return kFailed;
    }
    try {
        // A return from inside the try still runs the store's destructor, which closes the store.
        if (action == u"list") return List(store.dm, out);
        if (action == u"export") {
            // Names need not be unique; with ORDER BY ID and LIMIT 1 the template with the lowest
            // ID among those named is exported.
            QSqlQuery q = ExecSql(store.dm.Connection(),
                                  QStringLiteral("SELECT ID FROM templet WHERE name=? ORDER BY ID LIMIT 1"),
                                  {words[1]});
            if (!q.next()) {
                err << QStringLiteral("没有名为“%1”的模板。").arg(words[1]) << '\n';
                return kRefused;
            }
            QByteArray json;
            if (!ExportTemplateFile(store.dm, q.value(0).toInt(), json, message)) {
                err << message << '\n';
                return kFailed;
            }
            const QString target = parser.value(outputOption);
            // An existing folder or other entry that is not a regular file is refused; a missing
            // file is fine.
            if (const QFileInfo t(target); t.exists() && !t.isFile()) {
                err << QStringLiteral("无法写入“%1”：它不是普通文件。").arg(QDir::toNativeSeparators(target))
                    << '\n';
                return kFailed;
            }
            if (!WriteFileAtomic(target, json, message)) {
                err << QStringLiteral("无法写入“%1”：%2").arg(QDir::toNativeSeparators(target), message)
                    << '\n';
                return kFailed;
            }
            out << QStringLiteral("已导出模板“%1”到 %2").arg(words[1], QDir::toNativeSeparators(target))
                << '\n';
            return 0;
        }
        qint32 id = 0;
        QString name;
        // An empty name asks for the file's own name; id and name receive what was stored, the
        // name possibly changed to one like "名称(1)" when the original is taken.
        if (!ImportTemplateFile(store.dm, file,
                                parser.isSet(nameOption) ? parser.value(nameOption) : QString(), id, name,
                                message)) {
            err << message << '\n';
            return kFailed;
        }
        // The counts come from the parsed file, not from a query of the store.
        out << QStringLiteral("已导入模板“%1”（文字水印 %2 个，图片水印 %3 个）。")
                   .arg(name)
                   .arg(file.Fonts.size())
                   .arg(file.Images.size())
            << '\n';
        return 0;
    } catch (const TStoreError& e) {
        err << QStringLiteral("读取模板失败：%1").arg(e.Message()) << '\n';
        return kFailed;
    }
}
