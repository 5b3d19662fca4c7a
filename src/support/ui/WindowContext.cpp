#include "support/ui/WindowContext.h"

#include "support/ui/UiServices.h"

bool TWindowContext::ShowErrMsg() {
    if (MErrMsg.isEmpty()) return false;
    Ui.Message(Window, Caption, MErrMsg, TMsgIcon::Information);
    return true;
}
