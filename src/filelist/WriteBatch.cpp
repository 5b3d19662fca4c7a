/*
 * Opens a transaction only when none is open, and ends it through exactly one of Finish or the
 * destructor.
 */
#include "filelist/WriteBatch.h"

#include "store/SqlExec.h"

#include <QSqlError>

TWriteBatch::TWriteBatch(const QSqlDatabase& db, TOnFailure mode) : FDb(db), FMode(mode) {
    FOwn = FDb.transaction();
}

TWriteBatch::~TWriteBatch() {
    if (!FOwn) return;
    if (FMode == KeepDone)
        FDb.commit();
    else
        FDb.rollback();
}

bool TWriteBatch::Finish(bool ok, QString& err) {
    if (!FOwn) return ok;
    FOwn = false;
    if (!ok && FMode == UndoAll) {
        FDb.rollback();
        return false;
    }
    if (FDb.commit()) return ok;
    // An earlier error in err is kept; the engine's message is written only when there was none.
    if (ok || err.isEmpty()) err = EngineMessage(FDb.lastError());
    FDb.rollback();
    return false;
}
