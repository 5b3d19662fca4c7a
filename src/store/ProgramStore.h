#pragma once
// The program folder's store, opened the one way for the window and the command line:
// what the first start makes (DB4.MDB with its tables, their upgrades and seed rows, and
// the working folder Images/) is made when missing, then the store is opened.
#include <QString>

class TDm;

// DB4.MDB in the program folder.
QString ProgramStorePath();

enum class TStoreOpening {
    MakeMissing, // make what the first start makes, upgrade, then open
    AsItIs,      // open the file as it stands and change nothing (a dry run)
};

// Opens the program folder's store on `dm`. `created` tells whether DB4.MDB was new.
// On failure err holds the start-up text (head, the engine's message, closing block).
bool OpenProgramStore(TDm& dm, TStoreOpening how, bool& created, QString& err);

// The one line the command line prints when it made a fresh store.
QString FreshStoreNote();
