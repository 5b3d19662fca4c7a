#pragma once
// The settings as an output run reads them: a copy taken when the run starts.
#include "app/Options.h"
#include "output/OutputOptions.h"

TOutputOptions OutputOptionsFrom(const TOptions& o);
