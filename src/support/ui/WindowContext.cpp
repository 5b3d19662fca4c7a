/*
 * Hands the context and its MErrMsg to ShowError from the UI services.
 */
#include "support/ui/WindowContext.h"

#include "support/ui/UiServices.h"

bool TWindowContext::ShowErrMsg() {
    return ShowError(*this, MErrMsg);
}
