#include "editor/ui/MarkPage.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

TMarkPage::TMarkPage(const QString& kind, QWidget* parent) : QWidget(parent) {
    GbPreview = new QGroupBox(QStringLiteral("效果预览"));
    GbPreview->setObjectName(QStringLiteral("Gb") + kind);
    GbPreview->setFixedSize(360, 520);
    imgPreview = new QLabel(GbPreview);
    imgPreview->setObjectName(QStringLiteral("img") + kind);
    imgPreview->setAlignment(Qt::AlignCenter);
    imgPreview->setGeometry(1, 1, 358, 518);
    auto* l = new QHBoxLayout(this);
    l->addWidget(GbPreview);
    l->addStretch(1);
}
