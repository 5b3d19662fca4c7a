#include "editor/ui/DrawMode.h"

#include "support/ui/WindowContext.h"

void SwitchPageDrawMode(TWindowContext& /*ctx*/, int /*page*/) {}
