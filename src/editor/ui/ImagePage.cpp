#include "editor/ui/ImagePage.h"

#include "support/ui/WindowContext.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

TImagePage::TImagePage(TWindowContext& ctx, QWidget* parent) : QWidget(parent), FCtx(ctx) {
    GbImage = new QGroupBox(QStringLiteral("效果预览"));
    GbImage->setObjectName(QStringLiteral("GbImage"));
    GbImage->setFixedSize(360, 520);
    imgImage = new QLabel(GbImage);
    imgImage->setObjectName(QStringLiteral("imgImage"));
    imgImage->setAlignment(Qt::AlignCenter);
    imgImage->setGeometry(1, 1, 358, 518);
    auto* l = new QHBoxLayout(this);
    l->addWidget(GbImage);
    l->addStretch(1);
}

bool TImagePage::InitImageAll(bool /*enable*/) { return true; }
