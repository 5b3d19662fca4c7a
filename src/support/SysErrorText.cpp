#include "support/SysErrorText.h"

#include <cerrno>
#include <cstring>

namespace {

// glibc's strerror_r returns the text; the POSIX one fills the buffer. Both are
// thread-safe, unlike strerror.
[[maybe_unused]] const char* StrErrorResult(const char* text, const char*) {
    return text;
}
[[maybe_unused]] const char* StrErrorResult(int failed, const char* buffer) {
    return failed == 0 ? buffer : "Unknown error";
}

QString SystemWords(int code) {
    char buffer[256] = {};
    return QString::fromLocal8Bit(StrErrorResult(::strerror_r(code, buffer, sizeof buffer), buffer));
}

QString Reason(int code) {
    switch (code) {
    case ENOSPC:
        return QStringLiteral("磁盘空间不足");
    case EDQUOT:
        return QStringLiteral("超出磁盘配额");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入权限");
    case EROFS:
        return QStringLiteral("文件系统是只读的");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    case EIO:
        return QStringLiteral("读写错误");
    case EFBIG:
        return QStringLiteral("文件太大");
    case ENOENT:
        return QStringLiteral("文件夹不存在");
    case EEXIST:
        return QStringLiteral("文件已存在");
    default:
        return SystemWords(code);
    }
}

} // namespace

QString SysErrorText(int code) {
    return Reason(code) + QStringLiteral("（错误 %1）").arg(code);
}
