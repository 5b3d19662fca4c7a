/*
 * Helpers the subcommands share, none keeping state between calls: parser complaints put into
 * Chinese, the program folder's store opened with a note when it was just made, a count of templet
 * rows, and the run lock taken at once or by waiting.
 */
#include "app/CommandLine.h"
#include "store/SqlExec.h"
#include "support/AppPaths.h"
#include "support/RunLock.h"
#include <QRegularExpression>

QString ParserErrorText(const QCommandLineParser& parser) {
    const QString text = parser.errorText();
    struct TPattern {
        const char* English;
        const char* Chinese;
    };
    static const TPattern patterns[] = {
        {"^Missing value after '(.*)'\\.$", "选项“%1”后面缺少值。"},
        {"^Unexpected value after '(.*)'\\.$", "选项“%1”不带值。"},
        {"^Unknown option '(.*)'\\.$", "未知的选项“%1”。"},
        {"^Unknown options: (.*)\\.$", "未知的选项：%1。"},
    };
    for (const TPattern& p : patterns) {
        // Each pattern is anchored at both ends and the first match wins, so "Unknown option 'x'."
        // fills %1 with x.
        const QRegularExpressionMatch m = QRegularExpression(QString::fromLatin1(p.English)).match(text);
        if (m.hasMatch()) return QString::fromUtf8(p.Chinese).arg(m.captured(1));
    }
    // A complaint no pattern matches keeps its English text behind a generic Chinese prefix.
    return QStringLiteral("命令行参数有误：%1").arg(text);
}

QString NoTemplateMessage() {
    return QStringLiteral(
        "没有可用的水印模板：请先在窗口中创建模板，或用 quillmark template import 文件 导入。");
}

bool TCommandStore::Open(QTextStream& err, bool quiet, QString& message, TStoreOpening how) {
    bool created = false;
    if (!OpenProgramStore(dm, how, created, message)) return false;
    if (created && !quiet) {
        err << FreshStoreNote() << '\n';
        err.flush();
    }
    return true;
}

bool HasTemplate(TDm& dm) {
    return ExecScalar(dm.Connection(), QStringLiteral("SELECT COUNT(0) FROM templet")).toLongLong() > 0;
}

int TakeProgramLock(TRunLock& lock, bool noWait, bool quiet, const std::atomic_bool& cancel,
                    QTextStream& err) {
    QString message;
    if (noWait) {
        bool busy = false;
        // True means the lock is ours, reported as -1; busy tells another run holding it (exit 2)
        // from a lock that could not be taken (exit 1).
        if (lock.TryLock(GetAppDir(), busy, message)) return -1;
        err << message << '\n';
        return busy ? 2 : 1;
    }
    const auto waiting = [&] {
        if (quiet) return;
        err << QStringLiteral("另一个任务正在使用程序文件夹，等待它结束……") << '\n';
        err.flush();
    };
    if (lock.Lock(GetAppDir(), cancel, waiting, message)) return -1;
    // An empty message from Lock is reported as stopped.
    err << (message.isEmpty() ? QStringLiteral("已停止。") : message) << '\n';
    return 1;
}
