#include "editor/ui/TemplatePage.h"

#include "support/ui/OptionSpins.h"
#include "support/ui/SpinEdit.h"
#include "support/ui/WindowContext.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TTemplatePage::TTemplatePage(TWindowContext& ctx, QWidget* parent) : QWidget(parent), FCtx(ctx) {
    SEdtDspNum = new TSpinEdit;
    SEdtDspNum->setObjectName(QStringLiteral("SEdtDspNum"));
    btnRefreshList = new QPushButton(QStringLiteral("刷新图片列表"));
    btnRefreshList->setObjectName(QStringLiteral("btnRefreshList"));
    btnRefreshList->setEnabled(false);  // the preview strip joins with the file list
    GbTem = new QGroupBox(QStringLiteral("效果预览"));
    GbTem->setObjectName(QStringLiteral("GbTem"));
    GbTem->setFixedSize(360, 520);
    imgTem = new QLabel(GbTem);
    imgTem->setObjectName(QStringLiteral("imgTem"));
    imgTem->setAlignment(Qt::AlignCenter);
    imgTem->setGeometry(1, 1, 358, 518);
    StripHost = new QWidget;
    StripHost->setObjectName(QStringLiteral("StripHost"));
    new QVBoxLayout(StripHost);
    StripHost->layout()->setContentsMargins(0, 0, 0, 0);

    auto* l = new QVBoxLayout(this);
    auto* strip = new QHBoxLayout;
    strip->addWidget(new QLabel(QStringLiteral("显示前")));
    strip->addWidget(SEdtDspNum);
    strip->addWidget(new QLabel(QStringLiteral("张")));
    strip->addWidget(btnRefreshList);
    strip->addStretch(1);
    l->addWidget(StripHost);
    auto* body = new QHBoxLayout;
    body->addWidget(GbTem);
    body->addStretch(1);
    l->addLayout(strip);
    l->addLayout(body, 1);

    RecordControlDefaults();
    connect(SEdtDspNum, &TSpinEdit::valueChanged, this, [this](int v) {
        if (FApplying) return;
        emit OptionsEdited();
        emit DspNumChanged(v);
    });
}

void TTemplatePage::InitTemplateView() {}

void TTemplatePage::RecordControlDefaults() { ConfigureOptionSpin(SEdtDspNum, u"UDDspNum"); }

void TTemplatePage::ApplyOptions(const TOptions& o) {
    FApplying = true;
    SEdtDspNum->setValue(o.UDDspNum);
    FApplying = false;
}

void TTemplatePage::CollectOptions(TOptions& o) {
    SEdtDspNum->NormalizeSpinEdit();
    o.UDDspNum = SEdtDspNum->value();
}
