#include "editor/ui/DrawMode.h"

#include "editor/ui/EditorShared.h"
#include "store/TemplateState.h"
#include "support/ui/WindowContext.h"

namespace {
// The pages whose preview shows the watermark being edited alone.
constexpr int kFontPage = 3;  // "三 添加文字水印"
constexpr int kImagePage = 4; // "三 添加图片水印"
} // namespace

void SwitchPageDrawMode(TWindowContext& ctx, int page) {
    int& mode = ctx.State.MarkDrawMode;
    if (mode == mdAll) return;
    if (page == kFontPage && mode == mdCurrentImage)
        mode = mdCurrentFont;
    else if (page == kImagePage && mode == mdCurrentFont)
        mode = mdCurrentImage;
    else
        return;
    Redraw(ctx);
}
