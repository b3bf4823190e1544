#include "app/windows/UIUtils.h"

#include "app/settings_helper.h"

#include <QComboBox>

void TUIUtils::SetComboBox(QComboBox* box, const QString& value)
{
    const int i = box->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i >= 0)
        box->setCurrentIndex(i);
    else if (box->count() > 0)
        box->setCurrentIndex(0);
}

void TUIUtils::SaveComboBox(QComboBox* box, TStorage* storage, const QString& key)
{
    if (box->currentIndex() >= 0)
        storage->WriteString(key, box->currentText());
}

void TUIUtils::AddEntry(QComboBox* box)
{
    const QString text = box->currentIndex() >= 0 ? box->itemText(box->currentIndex()).trimmed()
                                                  : QString();
    if (box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        box->insertItem(0, text);
    while (box->count() > 10)
        box->removeItem(box->count() - 1);
}
