#pragma once
// What the window's first start makes in the program folder, for the window and the
// command line alike: DB4.MDB with its tables, their upgrades and seed rows, and the
// working folder Images/.
#include <QString>

class TDm;

// Creates what is missing and opens the store on `dm`. `created` tells whether DB4.MDB was
// new. On failure err holds the start-up text (head, the engine's message, closing block).
bool PrepareProgramFolder(TDm& dm, bool& created, QString& err);

// The one line the command line prints when it made a fresh store.
QString FreshStoreNote();
