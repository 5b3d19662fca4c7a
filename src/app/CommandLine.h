#pragma once
// What the subcommands share: the parser's messages in Chinese, the program folder's store
// opened (and made, as the window's first start makes it), the check for a template.
#include "store/DataMod.h"
#include "store/ProgramStore.h"
#include <QCommandLineParser>
#include <QString>
#include <QTextStream>
#include <atomic>

// The parser's complaint ("Unknown option 'x'.", "Missing value after '-o'.") in Chinese.
QString ParserErrorText(const QCommandLineParser& parser);

// The message of stamp/batch/preview on a store without any template (exit code 2).
QString NoTemplateMessage();

// The store of the program folder, closed on every way out.
struct TCommandStore {
    TDm dm;
    ~TCommandStore() {
        QString ignored;
        dm.CloseDatabase(ignored);
    }
    // Opens the program folder's store as OpenProgramStore does; a fresh store is
    // announced in one line on err unless quiet. False with message.
    bool Open(QTextStream& err, bool quiet, QString& message, TStoreOpening how = TStoreOpening::MakeMissing);
};

// Whether the store holds a template. Throws TStoreError.
bool HasTemplate(TDm& dm);

class TRunLock;
// Takes the program folder's run lock for a subcommand: at once with `noWait`, else
// waiting (said once on err unless quiet) until it is free or `cancel` is set. -1 when
// taken; otherwise the exit code, its message written on err: 2 when another run holds it
// and noWait, 1 when it could not be taken or the wait was stopped.
int TakeProgramLock(TRunLock& lock, bool noWait, bool quiet, const std::atomic_bool& cancel,
                    QTextStream& err);
