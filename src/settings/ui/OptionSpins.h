#pragma once
// Gives an option's spin edit the range and fallback that the option table declares.
#include <QStringView>

class TSpinEdit;

void ConfigureOptionSpin(TSpinEdit* spin, QStringView key);
