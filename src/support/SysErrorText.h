#pragma once
// The user's words for a system error number, shared by every file writer and file
// operation so that a full disk reads the same wherever it happens.
#include <QString>

// "磁盘空间不足（错误 28）": the common reasons in Chinese, any other one as a system error,
// always followed by the number so that a report can be looked up.
QString SysErrorText(int code);

class QFileDevice;
// The same for a failed QFile operation, in place of its English errorString(): `code` is
// errno taken right after the failure; 0 falls back on the kind of failure the file knows.
QString FileErrorText(const QFileDevice& f, int code);
