#pragma once
// A captioned group of radio buttons chosen by item index, as the skin choice uses.
#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

class TRadioGroup : public QGroupBox {
    Q_OBJECT
  public:
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);
    int ItemIndex() const;
    void SetItemIndex(int index); // -1 or out of range clears the choice
    int Count() const;

  signals:
    void ItemIndexChanged(int index);

  private:
    QButtonGroup* FGroup;
};
