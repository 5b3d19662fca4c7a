#pragma once
struct TWindowContext;

// Page-change rule of the draw mode: the text and image pages show their current
// watermark alone while "合并全部水印" is unchecked there; redraws when the mode changes.
void SwitchPageDrawMode(TWindowContext& ctx, int page);
