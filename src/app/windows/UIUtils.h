// Combo-box routines shared by the windows.
#pragma once

#include <QString>

class QComboBox;
class TStorage;

class TUIUtils {
public:
    // Selects the item whose text is `value`; when none is, item 0 when
    // the box has items; an empty box is left as it is.
    static void SetComboBox(QComboBox* box, const QString& value);
    // Writes the selected item's text under `key`, when an item is
    // selected.
    static void SaveComboBox(QComboBox* box, TStorage* storage, const QString& key);
    // Puts the selected text (trimmed; empty when nothing is selected) first
    // in the list unless it is already there, then keeps at most 10 items.
    static void AddEntry(QComboBox* box);
};
