/*
 * Turns system error numbers into short Chinese reasons, always with the number appended. Reason
 * maps each code to its text, and several codes can share one text. FileErrorText prefers an errno
 * taken after a QFile failure and otherwise falls back on the kind of error the device itself
 * reports.
 */
#include "support/SysErrorText.h"

#include <QFileDevice>
#include <cerrno>
#include <cstring>

namespace {

// Only the reason: the number is appended by SysErrorText. Related codes share a text, such as
// EACCES with EPERM, or EMFILE with ENFILE.
QString Reason(int code) {
    switch (code) {
    case ENOSPC:
        return QStringLiteral("磁盘空间不足");
    // Kept apart from ENOSPC because a quota can run out while the disk still has room.
    case EDQUOT:
        return QStringLiteral("超出磁盘配额");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有权限");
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
    case ENOTDIR:
        return QStringLiteral("路径中有一项不是文件夹");
    case EISDIR:
        return QStringLiteral("这是一个文件夹");
    case ELOOP:
        return QStringLiteral("符号链接太多或成环");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("文件正被占用");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("打开的文件太多");
    case ENOMEM:
        return QStringLiteral("内存不足");
    case EXDEV:
        return QStringLiteral("不能跨文件系统移动");
    case ENOTEMPTY:
        return QStringLiteral("文件夹不是空的");
    case EINVAL:
        return QStringLiteral("参数无效");
    case EAGAIN:
        return QStringLiteral("资源暂时不可用");
    case EINTR:
        return QStringLiteral("操作被中断");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("设备不存在");
    case ESTALE:
        return QStringLiteral("网络文件句柄已失效");
    case ETIMEDOUT:
        return QStringLiteral("操作超时");
    case ENOLCK:
        return QStringLiteral("无法加锁");
    case EOPNOTSUPP:
        return QStringLiteral("文件系统不支持这个操作");
    case EBADF:
        return QStringLiteral("文件句柄无效");
    default:
        // Whatever else the system says, in our words: its own are English here.
        return QStringLiteral("系统错误");
    }
}

} // namespace

QString SysErrorText(int code) {
    // The number comes in full-width brackets: ENOSPC gives "磁盘空间不足（错误 28）" where it is 28, and an
    // unknown code 9999 gives "系统错误（错误 9999）".
    return Reason(code) + QStringLiteral("（错误 %1）").arg(code);
}

// A nonzero code always wins over f.error(). The texts for code 0 carry no number.
QString FileErrorText(const QFileDevice& f, int code) {
    if (code != 0) return SysErrorText(code);
    switch (f.error()) {
    case QFileDevice::ReadError:
        return QStringLiteral("读取失败");
    case QFileDevice::WriteError:
        return QStringLiteral("写入失败");
    case QFileDevice::OpenError:
        return QStringLiteral("无法打开");
    case QFileDevice::PermissionsError:
        return QStringLiteral("没有权限");
    case QFileDevice::RemoveError:
        return QStringLiteral("无法删除");
    case QFileDevice::RenameError:
        return QStringLiteral("无法改名");
    case QFileDevice::CopyError:
        return QStringLiteral("无法复制");
    case QFileDevice::ResourceError:
        return QStringLiteral("系统资源不足");
    // Covers NoError and every kind not listed above, such as a timeout or an abort.
    default:
        return QStringLiteral("文件操作失败");
    }
}
