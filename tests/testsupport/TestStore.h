#pragma once
// A store with a template in it, as the run and command tests start from. Kept in the
// header: only the test programs that link the store build it.
#include "store/DataMod.h"
#include "store/Records.h"
#include "store/TemplateState.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <gtest/gtest.h>

struct TTemplateIds {
    qint32 Template = 0;
    qint32 Font = 0;
    qint32 Image = 0; // 0 without an image mark
};

// Creates the store `dbFile` (or opens it) and adds a template with one text mark, and an
// image mark when `withImage`, as the program makes them; `edit` may change the records
// before the store is closed. A failure fails the test.
inline TTemplateIds MakeStoreWithTemplate(const QString& dbFile, bool withImage = false,
                                          const std::function<void(TDm&, const TTemplateIds&)>& edit = {}) {
    TTemplateIds ids;
    TDm dm;
    QString err;
    if (!dm.PrepareDatabase(dbFile, err)) {
        ADD_FAILURE() << err.toStdString();
        return ids;
    }
    TTemplateState st;
    ids.Template = CreateTemplet(dm, err);
    if (ids.Template != 0) ids.Font = CreateFontMark(dm, st, ids.Template, -1, err);
    if (ids.Font != 0 && withImage) ids.Image = CreateImageMark(dm, st, ids.Template, -1, err);
    if (ids.Template == 0 || ids.Font == 0 || (withImage && ids.Image == 0)) {
        ADD_FAILURE() << err.toStdString();
        return ids;
    }
    if (edit) edit(dm, ids);
    EXPECT_TRUE(dm.CloseDatabase(err)) << err.toStdString();
    return ids;
}
