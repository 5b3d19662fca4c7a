#pragma once
// Joins the template page and the two watermark pages, which do not know each other: the
// store's view cursors drive the page of each view, a template switch resets and reloads
// both watermark pages, the two "合并全部水印" boxes keep in step, and a watermark added
// while its view is closed has the template read again first. The window makes one after
// the pages; it holds no state of its own.
#include <QObject>

class QAbstractItemView;
class TMarkPageBase;
class TTemplatePage;
struct TWindowContext;

class TTemplateSwitch : public QObject {
    Q_OBJECT
  public:
    // `strip`: the preview strip that "上一张" / "下一张" step through (may be null).
    TTemplateSwitch(TWindowContext& ctx, TTemplatePage* templates, TMarkPageBase* fonts,
                    TMarkPageBase* images, QAbstractItemView* strip, QObject* parent);
};
