#pragma once
// Editable combo boxes that keep what the user typed.
class QComboBox;

// Qt's editable box completes typed text into the text itself ("4" becomes "48") and,
// when editing ends, swaps the text for a list item that differs only in case ("*.jpg"
// becomes "*.JPG"). After this call the list is offered in a popup while typing, matched
// with case, and the text is exactly what was typed unless an item is chosen. Call it
// after the box is made editable.
void KeepTypedText(QComboBox* box);
