#pragma once
// The serial of the next output kept in the settings file (RStart) as a run goes, so that
// a run that is killed or loses its power never hands the same number out twice.
#include <QString>

// Writes `next` (at most the option's highest value) as RStart into the settings file,
// every other key left as the file has it. False with err when the file cannot be read
// or written.
bool SaveNextSerial(int next, QString& err);
