#pragma once
// A stored template with its watermarks, for the commands that run without the window.
#include "store/TemplateState.h"
#include <QString>

class TDm;

// The named template (a null name: the default one, else the first one) into `state`,
// every shown watermark drawn (MarkDrawMode "all"). False with err on failure.
bool LoadStoredTemplate(TDm& dm, const QString& name, TTemplateState& state, QString& err);
