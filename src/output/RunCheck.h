#pragma once
// The check of the options before a run: the first reason they make it impossible.
#include "output/OutputOptions.h"
#include <QString>
#include <optional>

// The first reason the options make a run impossible, in the order the checks run.
enum class TRunCheckPage { Files, Options };
struct TRunOptionsProblem {
    QString Message;      // shown with an information icon
    TRunCheckPage Page;   // the page to activate
    QString FocusControl; // object name of the edit to focus, empty for none
};
std::optional<TRunOptionsProblem> CheckRunOptions(bool imageListEmpty, const TOutputOptions& o);
