#pragma once
// A spin edit that never reads as garbage: an empty or malformed entry becomes its
// fallback value, a number past a bound becomes that bound.
#include <QSpinBox>

class TSpinEdit : public QSpinBox {
    Q_OBJECT
  public:
    explicit TSpinEdit(QWidget* parent = nullptr);
    int Fallback() const { return FFallback; }
    void SetFallback(int v) { FFallback = v; }
    // Brings the typed text back to a valid value, as a read of the control would.
    void NormalizeSpinEdit();

  protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

  private:
    int FFallback = 0;
};
