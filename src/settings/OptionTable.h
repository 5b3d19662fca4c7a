#pragma once
// The one declaration of every option of the settings file: where it lives (section,
// key), what kind of value it is, which field of TOptions holds it, the control that
// shows it and, for integers, the range that loading clamps to and that the spin boxes
// take. Defaults are not repeated here: they are TOptions' initialisers (and
// DefaultOptions() for the few that depend on the program folder).
#include "settings/Options.h"

#include <QString>
#include <QStringView>
#include <array>
#include <span>

enum class TOptionKind { Bool, Int, Text };

// Object names of the control that shows an option: one control (a check box, combo box,
// spin edit, line edit, radio group, or a button whose caption is the value), or radio
// buttons, one per value (a yes/no: the button of yes first). Unused places are null.
using TOptionControls = std::array<const char*, 3>;

struct TOptionDef {
    const char* Section;
    const char* Key;
    TOptionKind Kind;
    bool TOptions::*BoolField = nullptr;
    int TOptions::*IntField = nullptr;
    QString TOptions::*TextField = nullptr;
    // Integers: the accepted range and the value that replaces an empty or malformed entry.
    int Min = 0;
    int Max = 0;
    int Fallback = 0;
    // A value outside the range reads as the fallback instead of the nearest bound
    // (choices where a stray number means "none of the others").
    bool OutsideIsFallback = false;
    // Empty (all null) for the options no control shows.
    TOptionControls Controls{};
};

// Every row, sections in file order.
std::span<const TOptionDef> OptionTable();

// The row of a key, case-insensitive. A key that lives in two sections (IsDsktShrtCut)
// gives its UPDATAINFO row, the one a control shows.
const TOptionDef* FindOptionDef(QStringView key);
const TOptionDef* FindOptionDef(QStringView section, QStringView key);

// An integer brought into the row's range (or to its fallback, see OutsideIsFallback).
int NormalizeOptionInt(const TOptionDef& row, qint64 value);
