/*
 * Repairs typed spin-box text: validate accepts, caps or rejects each keystroke, fixup turns what
 * is left into a bounded number or the fallback, and NormalizeSpinEdit applies both and commits
 * the result.
 */
#include "support/ui/SpinEdit.h"

#include <QLineEdit>

TSpinEdit::TSpinEdit(QWidget* parent) : QSpinBox(parent) {
    setKeyboardTracking(true);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

QValidator::State TSpinEdit::validate(QString& input, int& pos) const {
    const QString t = input.trimmed();
    if (t.isEmpty() || t == u"-") return QValidator::Intermediate;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (!ok) {
        // A minus sign past the first character reads as the fallback.
        if (t.indexOf(u'-', 1) > 0) {
            input = QString::number(FFallback);
            pos = input.size();
            return QValidator::Acceptable;
        }
        return QValidator::Invalid;
    }
    if (v > maximum()) {
        // More digits can only make it larger: take the maximum at once.
        input = QString::number(maximum());
        pos = input.size();
        return QValidator::Acceptable;
    }
    // Example: with minimum 10, "1" stays Intermediate, so "12" can still be typed.
    if (v < minimum()) return QValidator::Intermediate;
    return QValidator::Acceptable;
}

void TSpinEdit::fixup(QString& input) const {
    const QString t = input.trimmed();
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (t.isEmpty() || !ok) {
        input = QString::number(qBound(minimum(), FFallback, maximum()));
        return;
    }
    // Clamped in 64 bits, so a value past int's range is bounded before it is narrowed.
    input = QString::number(qBound<qlonglong>(qlonglong(minimum()), v, qlonglong(maximum())));
}

void TSpinEdit::NormalizeSpinEdit() {
    QString t = lineEdit()->text();
    int pos = 0;
    if (validate(t, pos) != QValidator::Acceptable) fixup(t);
    if (t != lineEdit()->text()) lineEdit()->setText(t);
    // interpretText makes value() follow the repaired text.
    interpretText();
}
