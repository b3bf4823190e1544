// A row of radio buttons that acts as one choice (the index of the checked
// button, -1 when none is).
#pragma once

#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QRadioButton;

class TRadioGroup : public QWidget {
    Q_OBJECT
public:
    explicit TRadioGroup(const QStringList& items, QWidget* parent = nullptr);
    int ItemIndex() const;
    void SetItemIndex(int index);
    QStringList Items() const;
    QRadioButton* Button(int index) const;

signals:
    void Changed(int index);

private:
    QButtonGroup* FGroup;
};
