/*
 * Carries out the preview subcommand: arguments are parsed and checked, the output path is vetted,
 * the saved Main options are loaded, a template state is built from a template file (its pictures
 * unpacked into a temporary folder) or from the store, and RenderCanvas draws the image, which is
 * then encoded to OUT under a temporary name. Usage checks come before any store or file is
 * opened. Exit 2 marks wrong usage, a store without templates, an options file not understood and
 * a refused template file; exit 1 marks a failure after that.
 */
#include "app/PreviewCommand.h"
#include "app/CommandLine.h"
#include "app/TemplateLoad.h"
#include "output/OutputOptions.h"
#include "output/Pipeline.h"
#include "render/DrawSurface.h"
#include "render/Fonts.h"
#include "settings/OptionsFile.h"
#include "store/DataMod.h"
#include "store/TemplateFile.h"
#include "support/AppPaths.h"
#include "support/RunTempDir.h"
#include "support/SaveFile.h"
#include "support/WorkPools.h"
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

QString Usage() {
    return QStringLiteral(
        "用法：quillmark preview IMAGE -o OUT.png [--template NAME | --template-file FILE] [--full]\n"
        "\n"
        "把程序文件夹中 DB4.MDB 的默认模板（或指定的模板）的所有显示的水印和边框\n"
        "画到图片 IMAGE 上，写入 OUT。默认输出屏幕预览的画布；加 --full 时输出\n"
        "原尺寸的处理结果（按保存的约束尺寸和水印方式）。\n"
        "\n"
        "  -o, --output OUT      输出文件（按扩展名选择格式，默认 PNG）\n"
        "  --template NAME       使用名为 NAME 的模板\n"
        "  --template-file FILE  直接使用模板文件 FILE，不写入数据库\n"
        "  --full                输出处理后的原尺寸图片\n"
        "  -h, --help            显示本说明\n"
        "\n"
        "退出码：0 已写入；1 失败；2 用法错误、没有模板或模板文件不可用。\n");
}

// Uses the lower-cased suffix when Qt can write that format, else PNG: "out.JPG" gives jpg, while
// "out.xyz" or no suffix gives png.
QByteArray OutputFormat(const QString& path) {
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    return QImageWriter::supportedImageFormats().contains(suffix) ? suffix : QByteArray("png");
}

// The output is written under a temporary name renamed over OUT, which would put a PNG in
// place of whatever OUT is: only a regular file (or nothing) may stand there, and never
// the picture being read (the same file on disk under any name).
bool CheckOutputPath(const QString& image, const QString& output, QString& err) {
    struct stat out {};
    // stat follows links, so a link to an existing regular file passes and that file is the one
    // compared with the image below.
    if (::stat(QFile::encodeName(output).constData(), &out) != 0) {
        // Any failure other than nothing being there, such as a folder in the path that cannot be
        // searched, refuses the output.
        if (errno != ENOENT) {
            err =
                QStringLiteral("无法写入“%1”：%2").arg(output, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        struct stat link {};
        // stat found nothing but lstat finds an entry, which means a link whose target is missing.
        if (::lstat(QFile::encodeName(output).constData(), &link) == 0) {
            err = QStringLiteral("无法写入“%1”：它是指向不存在位置的链接，不会替换它。").arg(output);
            return false;
        }
        return true; // a new file
    }
    if (!S_ISREG(out.st_mode)) {
        err = QStringLiteral("无法写入“%1”：它不是普通文件（文件夹、设备或管道），不会替换它。").arg(output);
        return false;
    }
    struct stat in {};
    // The same device and inode means the same file, as with a hard link or a path through a
    // linked folder; if the image cannot be stat'ed, this check is skipped.
    if (::stat(QFile::encodeName(image).constData(), &in) == 0 && in.st_dev == out.st_dev &&
        in.st_ino == out.st_ino) {
        err = QStringLiteral("无法写入“%1”：输出文件就是输入的图片本身，不会覆盖它。").arg(output);
        return false;
    }
    return true;
}

} // namespace

int RunPreviewCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    QCommandLineParser parser;
    // Single-dash words such as -output are read as long options, not as clusters of one-letter
    // options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption outputOption(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                          QString(), QStringLiteral("OUT"));
    const QCommandLineOption templateOption(QStringLiteral("template"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption templateFileOption(QStringLiteral("template-file"), QString(),
                                                QStringLiteral("FILE"));
    const QCommandLineOption fullOption(QStringLiteral("full"));
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({outputOption, templateOption, templateFileOption, fullOption, helpOption});
    // A program name goes in front because parse() takes the first word as the executable.
    if (!parser.parse(QStringList{QStringLiteral("quillmark")} + args)) {
        err << ParserErrorText(parser) << "\n\n" << Usage();
        return kUsage;
    }
    if (parser.isSet(helpOption)) {
        out << Usage();
        return 0;
    }
    const QStringList images = parser.positionalArguments();
    // Exactly one image and a non-empty -o are required; more than one image gets its own message,
    // and every other case gets the general one.
    if (images.size() != 1 || !parser.isSet(outputOption) || parser.value(outputOption).isEmpty()) {
        err << (images.size() > 1 ? QStringLiteral("只能给出一张图片。")
                                  : QStringLiteral("需要图片和 -o 输出文件。"))
            << "\n\n"
            << Usage();
        return kUsage;
    }
    if (parser.isSet(templateOption) && parser.isSet(templateFileOption)) {
        err << QStringLiteral("--template 和 --template-file 只能给出一个。") << "\n\n" << Usage();
        return kUsage;
    }
    QString message;
    const QString image = images.front();
    const QString output = parser.value(outputOption);
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        err << QStringLiteral("预览需要图形程序环境（QGuiApplication）。") << '\n';
        return kFailed;
    }
    if (!QFileInfo(image).isFile()) {
        err << QStringLiteral("找不到图片：%1").arg(image) << '\n';
        return kFailed;
    }
    const QFileInfo target(output);
    // Only the folder is checked here; whatever already stands at the output path is judged by
    // CheckOutputPath.
    if (!target.absoluteDir().exists()) {
        err << QStringLiteral("无法写入“%1”：文件夹不存在。").arg(output) << '\n';
        return kFailed;
    }
    if (!CheckOutputPath(image, output, message)) {
        err << message << '\n';
        return kFailed;
    }

    // A settings file that says nothing we know is refused, not read as defaults.
    if (!CheckOptionsFile(message)) {
        err << message << '\n';
        return kUsage;
    }
    TOptions options = DefaultOptions();
    if (!LoadOptionGroup(options, TOptionGroup::Main, message)) {
        err << message << '\n';
        return kFailed;
    }
    TTemplateState state;
    TRunTempDir pictures; // a template file's pictures, for as long as the drawing takes
    if (parser.isSet(templateFileOption)) {
        TTemplateFile file;
        if (!ReadTemplateFile(parser.value(templateFileOption), file, message)) {
            err << message << '\n';
            return kUsage;
        }
        // A temporary folder is made only when some picture entry names a file; a template file
        // with no named picture files needs none.
        const bool hasPictures = std::any_of(file.Pictures.begin(), file.Pictures.end(),
                                             [](const TTemplatePicture& p) { return !p.FileName.isEmpty(); });
        if ((hasPictures && !pictures.Make(message)) ||
            !TemplateStateFromFile(file, pictures.Path(), state, message)) {
            err << QStringLiteral("无法准备模板文件的水印图片：%1").arg(message) << '\n';
            return kFailed;
        }
    } else {
        try {
            // The store lives only inside this try block, so its destructor closes it before
            // drawing starts; TStoreError thrown inside gives exit 1.
            TCommandStore store;
            if (!store.Open(err, false, message)) {
                err << message << '\n';
                return kFailed;
            }
            // A store with no template at all gives exit 2, while a template that fails to load
            // below gives exit 1.
            if (!HasTemplate(store.dm)) {
                err << NoTemplateMessage() << '\n';
                return kUsage;
            }
            // Without --template an empty name is passed, leaving the choice to
            // LoadStoredTemplate.
            const QString name = parser.isSet(templateOption) ? parser.value(templateOption) : QString();
            if (!LoadStoredTemplate(store.dm, name, state, message)) {
                err << message << '\n';
                return kFailed;
            }
        } catch (const TStoreError& e) {
            err << QStringLiteral("读取模板失败：%1").arg(e.Message()) << '\n';
            return kFailed;
        }
    }

    // Only the canvas part of the output options built from the loaded Main group affects the
    // drawing.
    const TCanvasOptions canvasOptions = TOutputOptions(options).Canvas;

    QImage canvas;
    try {
        // A TError thrown while preparing fonts, randomness or pools, or while drawing, ends the
        // run with its message and exit 1.
        RegisterFontSubstitutes();
        TMarkRandom rng = MakeMarkRandom();
        TWorkPools pools;
        // --full selects ProcessOutput and otherwise ProcessDisplay; only the Canvas of the result
        // is kept.
        canvas = RenderCanvas(image, state, parser.isSet(fullOption) ? ProcessOutput : ProcessDisplay,
                              canvasOptions, rng, nullptr, &pools.Preview)
                     .Canvas;
    } catch (const TError& e) { // a source that cannot be read, or drawing that failed
        err << e.Message() << '\n';
        return kFailed;
    }

    // Written under a temporary name and renamed: a failure never leaves half a file.
    const auto encode = [&canvas, &output](QIODevice& file, QString& why) {
        // The format follows OUT's suffix, not the temporary name the data is first written under.
        QImageWriter writer(&file, OutputFormat(output));
        if (writer.write(canvas)) return true;
        why = writer.errorString();
        return false;
    };
    if (!WriteFileAtomic(output, encode, message)) {
        err << QStringLiteral("无法写入“%1”：%2").arg(output, message) << '\n';
        return kFailed;
    }
    // The size shown is the canvas's own, so with --full it is the size of the processed image.
    out << QStringLiteral("已写入 %1（%2×%3）")
               .arg(QDir::toNativeSeparators(output))
               .arg(canvas.width())
               .arg(canvas.height())
        << '\n';
    return 0;
}
