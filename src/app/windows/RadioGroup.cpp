/*
 * Builds a row of radio buttons from the captions, each added to an exclusive button group with
 * its list position as id, so the checked id is the chosen index.
 */
#include "app/windows/RadioGroup.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>

TRadioGroup::TRadioGroup(const QStringList& items, QWidget* parent)
    : QWidget(parent), FGroup(new QButtonGroup(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        FGroup->addButton(b, i);
        layout->addWidget(b);
    }
    // idToggled fires for the button that goes off as well as for the one that goes on; only the
    // second emits, so one click gives one Changed.
    connect(FGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            emit Changed(id);
    });
}

int TRadioGroup::ItemIndex() const
{
    return FGroup->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    // An index with no button (negative, or past the last) changes nothing.
    if (QAbstractButton* b = FGroup->button(index))
        b->setChecked(true);
}

QStringList TRadioGroup::Items() const
{
    QStringList l;
    for (QAbstractButton* b : FGroup->buttons())
        l.append(b->text());
    return l;
}

QRadioButton* TRadioGroup::Button(int index) const
{
    return qobject_cast<QRadioButton*>(FGroup->button(index));
}
