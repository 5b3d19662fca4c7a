#pragma once
// The editor writes one column of the current row at a time; these copy the same value into
// the record in memory, so the preview and the runs see the change without a reload.
#include "store/AllType.h"
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class TDm;

// Each takes the column name as the store spells it (case does not matter: "FHPx" and "FHpx"
// name the same field) and returns false, changing nothing, for a column the record lacks.
// Flags accept true/false as well as the stored -1/0.
bool SetTempletField(TTemplet& t, const QString& column, const QVariant& value);
bool SetFontInfoField(TFontInfo& f, const QString& column, const QVariant& value);
bool SetImagesInfoField(TImagesInfo& i, const QString& column, const QVariant& value);
