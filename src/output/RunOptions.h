#pragma once
// The settings as an output run reads them: a copy taken when the run starts.
#include "output/OutputOptions.h"
#include "settings/Options.h"

TOutputOptions OutputOptionsFrom(const TOptions& o);
