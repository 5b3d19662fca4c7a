#include "editor/ui/FontPage.h"

#include "support/ui/WindowContext.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

TFontPage::TFontPage(TWindowContext& ctx, QWidget* parent) : QWidget(parent), FCtx(ctx) {
    GbFont = new QGroupBox(QStringLiteral("效果预览"));
    GbFont->setObjectName(QStringLiteral("GbFont"));
    GbFont->setFixedSize(360, 520);
    imgFont = new QLabel(GbFont);
    imgFont->setObjectName(QStringLiteral("imgFont"));
    imgFont->setAlignment(Qt::AlignCenter);
    imgFont->setGeometry(1, 1, 358, 518);
    auto* l = new QHBoxLayout(this);
    l->addWidget(GbFont);
    l->addStretch(1);
}

bool TFontPage::InitFontAll(bool /*enable*/) { return true; }
