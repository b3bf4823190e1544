// Routines of the main window that no control or command calls yet: the
// PDF library choice and the recent-entries list of a combo box.
#include "app/windows/talvo_fm_form_main.h"

#include <QComboBox>

namespace {

// The most entries a recent-entries box keeps.
constexpr int kMaxRecentEntries = 10;

}  // namespace

void TfmMain::PDFLibraryChange()
{
    // The same as the PDF panel's "Apply".
    PDFSettingsApplyClick();
}

void TfmMain::SaveDropDown(QComboBox* ComboBox)
{
    if (!ComboBox)
        return;
    const QString text = ComboBox->currentText().trimmed();
    if (text.isEmpty() || ComboBox->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
        return;
    ComboBox->insertItem(0, text);
    if (ComboBox->count() > kMaxRecentEntries)
        ComboBox->removeItem(ComboBox->count() - 1);
}
