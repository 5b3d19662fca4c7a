#pragma once
// Shows options in their controls and reads them back by walking the option table, whose
// rows name the control of each option. A page passes itself: only the rows whose controls
// are its children are touched, so the options of other pages stay as they are.
#include "settings/Options.h"

#include <functional>

class QWidget;

void ApplyOptionControls(const QWidget* page, const TOptions& o);
void CollectOptionControls(const QWidget* page, TOptions& o);
// Calls `edited` once for every change of one of the page's option controls, whoever
// makes it (radio buttons: once per choice, from the button turned on).
void WatchOptionControls(QWidget* page, const std::function<void()>& edited);
// The page's option spin edits take the range and fallback of their rows.
void ConfigureOptionSpins(const QWidget* page);
