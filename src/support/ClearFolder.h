#pragma once
// Emptying a working folder (Images before a run).
#include <QString>

// Deletes everything inside `folder` (an absolute path): files, sub-folders with their contents,
// and symbolic links inside it as links (never what they point to). Without `keep` the folder itself is
// removed too. Stops at the first entry that cannot be deleted; on failure `err` names it.
bool ClearFolder(const QString& folder, bool keep, QString& err);
bool ClearFolder(const QString& folder, bool keep);
