#include "editor/ui/FieldControls.h"

#include "editor/ui/EditorWidgets.h"
#include "support/ui/SpinEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QSlider>

bool ShowFieldValue(QWidget* control, const QVariant& value) {
    if (auto* s = qobject_cast<TSpinEdit*>(control)) {
        s->setValue(value.toInt());
    } else if (auto* b = qobject_cast<QSlider*>(control)) {
        b->setValue(value.toInt());
    } else if (auto* c = qobject_cast<QCheckBox*>(control)) {
        c->setChecked(value.toBool());
    } else if (auto* c = qobject_cast<TColorBox*>(control)) {
        c->SetColorValue(value.toInt());
    } else if (auto* t = qobject_cast<QPlainTextEdit*>(control)) {
        t->setPlainText(value.toString());
    } else if (auto* l = qobject_cast<QComboBox*>(control);
               l && !l->isEditable() && !qobject_cast<TSizeBox*>(l)) {
        const int i = value.toInt();
        l->setCurrentIndex(i >= 0 && i < l->count() ? i : -1);
    } else {
        return false;
    }
    return true;
}

bool OnFieldEdited(QWidget* control, QObject* context, const std::function<void(const QVariant&)>& edited) {
    if (auto* s = qobject_cast<TSpinEdit*>(control)) {
        QObject::connect(s, &TSpinEdit::valueChanged, context, [edited](int v) { edited(v); });
    } else if (auto* b = qobject_cast<QSlider*>(control)) {
        QObject::connect(b, &QSlider::valueChanged, context, [edited](int v) { edited(v); });
    } else if (auto* c = qobject_cast<QCheckBox*>(control)) {
        QObject::connect(c, &QCheckBox::toggled, context, [edited](bool on) { edited(on); });
    } else if (auto* c = qobject_cast<TColorBox*>(control)) {
        QObject::connect(c, &TColorBox::ColorEdited, context, [edited](qint32 v) { edited(v); });
    } else if (auto* t = qobject_cast<QPlainTextEdit*>(control)) {
        QObject::connect(t, &QPlainTextEdit::textChanged, context, [edited, t] { edited(t->toPlainText()); });
    } else if (auto* l = qobject_cast<QComboBox*>(control);
               l && !l->isEditable() && !qobject_cast<TSizeBox*>(l)) {
        // A blank list (a stored position it lacks) has nothing to write.
        QObject::connect(l, &QComboBox::currentIndexChanged, context, [edited](int i) {
            if (i >= 0) edited(i);
        });
    } else {
        return false;
    }
    return true;
}

void SetSpinRange(TSpinEdit* spin, int min, int max, int fallback) {
    spin->setRange(min, max);
    spin->SetFallback(fallback);
    spin->setValue(qBound(min, fallback, max));
}
