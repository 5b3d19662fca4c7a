/*
 * Gives an editable combo box a case-sensitive popup completer over its own item list.
 */
#include "support/ui/TypedComboText.h"

#include <QComboBox>
#include <QCompleter>

void KeepTypedText(QComboBox* box) {
    if (!box || !box->isEditable()) return;
    auto* completer = new QCompleter(box->model(), box);
    completer->setCaseSensitivity(Qt::CaseSensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    box->setCompleter(completer);
}
