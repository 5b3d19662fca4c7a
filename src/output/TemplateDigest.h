#pragma once
// A digest of what a template draws, carried in each output's stamp record so that a
// later run can tell a photo it already stamped with this template. Names, identities,
// times and the default flag are left out (a template imported under another name, or
// saved again unchanged, still draws the same), and a watermark picture counts by its
// bytes, not by where it lies (a template file's pictures lie somewhere new each run).
#include "store/TemplateState.h"
#include <QByteArray>
#include <QString>

// False with err when a watermark picture that is there cannot be read: a digest made
// without its bytes would not match the next run's, which would then stamp every output
// of this one again. A picture that is missing counts as missing, the same every time.
bool TemplateDigest(const TTemplateState& state, QByteArray& digest, QString& err);
