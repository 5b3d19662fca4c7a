/*
 * Binds plain controls to values by testing their type with qobject_cast. ShowFieldValue shows a
 * value and OnFieldEdited connects the change signal, and both use the same order of checks.
 * TColorBox and TSizeBox are QComboBox subclasses. The colour box is therefore tested before the
 * generic list, and the size box and editable combos are excluded from it. FindFieldControl finds
 * a control by object name and gives a spin edit its range. WriteColumn stores one value.
 */
#include "editor/ui/FieldControls.h"

#include "editor/ui/EditorWidgets.h"
#include "store/Records.h"
#include "support/ui/SpinEdit.h"
#include "support/ui/UiServices.h"
#include "support/ui/WindowContext.h"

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
        // A position outside the list sets -1 and blanks it. For example, value 5 on a three-entry
        // list.
        l->setCurrentIndex(i >= 0 && i < l->count() ? i : -1);
    } else {
        return false;
    }
    return true;
}

bool OnFieldEdited(QWidget* control, QObject* context, const std::function<void(const QVariant&)>& edited) {
    if (auto* s = qobject_cast<TSpinEdit*>(control)) {
        // Each lambda holds its own copy of edited. Because context is the receiver, the
        // connection ends when context is destroyed.
        QObject::connect(s, &TSpinEdit::valueChanged, context, [edited](int v) { edited(v); });
    } else if (auto* b = qobject_cast<QSlider*>(control)) {
        QObject::connect(b, &QSlider::valueChanged, context, [edited](int v) { edited(v); });
    } else if (auto* c = qobject_cast<QCheckBox*>(control)) {
        QObject::connect(c, &QCheckBox::toggled, context, [edited](bool on) { edited(on); });
    } else if (auto* c = qobject_cast<TColorBox*>(control)) {
        QObject::connect(c, &TColorBox::ColorEdited, context, [edited](qint32 v) { edited(v); });
    } else if (auto* t = qobject_cast<QPlainTextEdit*>(control)) {
        // The text is read when the signal fires, not passed by it.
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

QWidget* FindFieldControl(QWidget* page, const TEditorField& editor, const QVariant& fallback) {
    // The control is looked up by the object name from the editor table. A missing control gives a
    // warning and null, which BindFieldControls skips.
    QWidget* control = page->findChild<QWidget*>(QLatin1String(editor.Control));
    if (!control) {
        qWarning("%s: no control %s on the page", editor.Column, editor.Control);
        return nullptr;
    }
    if (auto* spin = qobject_cast<TSpinEdit*>(control))
        SetSpinRange(spin, editor.Min, editor.Max, fallback.toInt());
    return control;
}

bool WriteColumn(TWindowContext& ctx, TViewKind kind, const QString& column, const QVariant& value) {
    // UpdateField reports its failure text in ctx.MErrMsg, which is then shown under the window's
    // caption.
    if (UpdateField(ctx.Dm, kind, column, value, ctx.MErrMsg)) return true;
    ShowError(ctx, ctx.MErrMsg);
    return false;
}
