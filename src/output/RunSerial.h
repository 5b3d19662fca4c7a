#pragma once
// The serial of the next output kept in the settings file (RStart) as a run goes, so that
// a run that is killed or loses its power never hands the same number out twice.
#include <QString>

// `next` as the option holds it: brought within its range (a run may count past the
// highest serial the option takes).
int SerialAsKept(int next);

// Writes `next` (at most the option's highest value) as RStart into the settings file,
// every other key left as the file has it, under the settings lock (TSettingsLock) like
// every other write of the file. False with err when the file cannot be read
// or written.
bool SaveNextSerial(int next, QString& err);
