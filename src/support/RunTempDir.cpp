/*
 * Gives each run a folder of its own under a root (the system's temporary folder when the root is
 * empty), named from the prefix, this process's id and six random characters. TRunTempDir owns the
 * QTemporaryDir, so the folder lasts as long as the object. Before making it, Make sweeps the root
 * with RemoveStaleRunTempDirs, which removes folders of the same pattern whose process is gone.
 * The sweep skips this process, live processes, links and folders of other users.
 */
#include "support/RunTempDir.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdint>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Used by both Make's template and the sweep's filter; the pattern at the sweep spells the prefix
// out again, so the two must change together.
const QString kPrefix = QStringLiteral("Quillmark-");

QString RootOrTemp(const QString& root) {
    return root.isEmpty() ? QDir::tempPath() : root;
}

// Whether a process with this id runs: one of another user's answers EPERM, and counts.
bool ProcessRuns(pid_t pid) {
    // Signal 0 delivers nothing and only checks; any other failure, such as ESRCH, counts as gone.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace

TRunTempDir::TRunTempDir(const QString& root) : FRoot(RootOrTemp(root)) {}

TRunTempDir::~TRunTempDir() = default;

bool TRunTempDir::Make(QString& err) {
    err.clear();
    // After a success a second call neither sweeps nor makes a new folder; after a failure it
    // tries both again.
    if (FDir) return true;
    RemoveStaleRunTempDirs(FRoot);
    auto dir = std::make_unique<QTemporaryDir>(
        QDir(FRoot).filePath(kPrefix + QString::number(qint64(::getpid())) + QStringLiteral("-XXXXXX")));
    if (!dir->isValid()) {
        err = QStringLiteral("无法在临时文件夹“%1”中建立文件夹：%2")
                  .arg(QDir::toNativeSeparators(FRoot), dir->errorString());
        return false;
    }
    FDir = std::move(dir);
    return true;
}

QString TRunTempDir::Path() const {
    return FDir ? FDir->path() : QString();
}

int RemoveStaleRunTempDirs(const QString& root) {
    static const QRegularExpression name(QStringLiteral("^Quillmark-([1-9][0-9]{0,9})-[^/]{6}$"));
    const QDir dir(RootOrTemp(root));
    int removed = 0;
    const QStringList entries =
        dir.entryList({kPrefix + QStringLiteral("*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        const QRegularExpressionMatch m = name.match(entry);
        if (!m.hasMatch()) continue; // someone else's, or an older program's: not ours to judge
        bool ok = false;
        const qint64 pid = m.captured(1).toLongLong(&ok);
        // Ten digits can exceed a process id: "9999999999" passes the pattern but is skipped here.
        if (!ok || pid <= 0 || pid > qint64(INT32_MAX) || pid == qint64(::getpid())) continue;
        if (ProcessRuns(pid_t(pid))) continue;
        // A link could lead into anything; a folder of another user is not ours.
        const QString full = dir.filePath(entry);
        struct stat st {};
        // lstat does not follow links, so a link with our name is no folder and stays.
        if (::lstat(QFile::encodeName(full).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        // Only a complete removal counts; what is left of a partial one is tried again by the next
        // run.
        if (QDir(full).removeRecursively()) ++removed;
    }
    return removed;
}
