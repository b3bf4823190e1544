// The File and Help menu commands that neither load nor convert: the help
// pages, the profile folder, and turning a workbook laid out as IIF into a
// tab-separated ".IIF" file.
#include "app/windows/talvo_fm_form_main.h"

#include "app/UIServices.h"
#include "app/UIUtils.h"
#include "app/app.h"
#include "app/settings_helper.h"
#include "formats/workbook/Workbook.h"
#include "model/rtl.h"
#include "model/utils_file.h"

#include <QAction>
#include <QFileInfo>

namespace {

const QString kCannotOpenWorkbook = QStringLiteral(
    "It looks like I cannot open this excel file. Please make sure it is not opened in Excel right now, "
    "otherwise save it as CSV or copy to clipboard (press CTRL+A, then CTRL+C) and click Paste from "
    "clipboard here.");

// Any output encoding index outside the list writes the system ANSI code
// page.
constexpr uint8_t kAnsiCodePage = 255;

// A comma-separated text file turned into tab-separated lines in the
// system ANSI code page.
bool ExportCommaText(const QString& fileName, const QString& outName, QString& error)
{
    QStringList lines;
    bool readNothing = false;
    if (!TConverter::ReadTextLines(fileName, QStringLiteral("Auto"), lines, readNothing, error) || readNothing)
        return false;
    for (QString& line : lines)
        line.replace(u',', u'\t');
    return TFileHelper::WriteToFile(outName, lines, kAnsiCodePage, error);
}

}  // namespace

void TfmMain::ConnectMenuCommands()
{
    auto cmd = [this](auto member) { return [this, member] { RunCommand([this, member] { (this->*member)(); }); }; };
    connect(MenuItem2, &QAction::triggered, this, cmd(&TfmMain::MenuItem2Click));
    connect(ShowMappingFolder, &QAction::triggered, this, cmd(&TfmMain::ShowMappingFolderClick));
    connect(miExcelToIIF, &QAction::triggered, this, cmd(&TfmMain::miExcelToIIFClick));
}

void TfmMain::mnWelcomeNoteClick()
{
    ShowFirstTimeNotice();
}

void TfmMain::MenuItem2Click()
{
    OpenURL(MyApp().ManualURL());
}

void TfmMain::ShowMappingFolderClick()
{
    // The folder of the mapping and renaming profiles, beside the
    // program's settings file (made when missing, so there is one to show).
    TFNCUI::OpenFile(AppStorage().StorageSubfolder(TConverter::MappingFolder));
}

void TfmMain::miExcelToIIFClick()
{
    ExportIIFLayout(false);
}

void TfmMain::btIIFLayoutClick()
{
    ExportIIFLayout(true);
}

// The chosen workbook's active sheet becomes the file of the same name
// with the extension ".IIF": tab-separated, in the system ANSI code page.
// An existing file is replaced only after the question, and only by a
// complete new file: a failure leaves it as it was. With `csvAsText` a
// ".CSV" file is taken as text, its commas becoming tabs.
void TfmMain::ExportIIFLayout(bool csvAsText)
{
    if (Busy())
        return;
    const TFileDialogSetup d = OpenDialogSetup();
    const QStringList chosen = UIServices().OpenFileNames(d.Title, d.InitialDir, d.FileName, d.Filter, false);
    if (chosen.isEmpty())
        return;
    const QString f = chosen.first();
    const QString out = rtl::ChangeFileExt(f, QStringLiteral(".IIF"));
    if (QFileInfo::exists(out) && !AskYesNo(QStringLiteral("File ") + out + QStringLiteral(" exists. Overwrite?")))
        return;
    QString error;
    const bool ok = csvAsText && rtl::AnsiUpperCase(rtl::ExtractFileExt(f)) == QStringLiteral(".CSV")
                        ? ExportCommaText(f, out, error)
                        : WorkbookExportFile(f, out, error);
    MesBox(ok ? out + QStringLiteral(" is created.") : kCannotOpenWorkbook, 64);
}
