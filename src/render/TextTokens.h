#pragma once
// Tokens in the text of a text watermark, replaced for each image: 【文件原名】, 【拍摄日期】,
// 【拍摄时间】, 【相机】, 【镜头】, 【光圈】, 【快门】, 【ISO】, 【焦距】, 【图片尺寸】, 【今天】.
// Any other text in 【】 stays as it is.
#include "store/TemplateState.h"
#include "support/PhotoInfo.h"
#include <QList>
#include <QString>

struct TTextToken {
    QString Token; // as written in the text, brackets included
    QString Name;  // what the editor's menu calls it
};
const QList<TTextToken>& TextTokens();

// Whether the text holds any token: a text without one is drawn as it stands, the same
// for every image.
bool HasTextTokens(const QString& text);

// The value of one token for a photo (empty when the photo lacks it); a null string for
// text that is no token.
QString TokenValue(const QString& token, const TPhotoInfo& info);

// The text with every token replaced. A token the photo has no value for goes together with
// the separator beside it (" · ", ", ", " | "), and a line left with nothing but blanks and
// separators is dropped, so a photo without shooting data shows no stray punctuation.
QString ExpandTextTokens(const QString& text, const TPhotoInfo& info);

// Whether any text mark of the template holds a token (the marks drawn or not).
bool TemplateHasTextTokens(const TTemplateState& state);

// A copy of the template whose text marks say what they say for this photo.
TTemplateState TemplateForPhoto(const TTemplateState& state, const TPhotoInfo& info);
