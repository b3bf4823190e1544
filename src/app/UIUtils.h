// Message boxes, opening with the default application and the timing
// trace, shared by the windows. They go through UIServices().
#pragma once

#include "model/TimingTrace.h"

#include <QString>
#include <QStringList>

class QObject;

// Process-wide title text for the message boxes; the main window sets it
// at start. The boxes themselves do not show it.
QString& MesBoxTitle();

// Shows a modal message box and returns the modal result of the pressed
// button (mrYes, mrNo, mrOK; mrNone when none). When `flags` has the bit
// 4 the box asks Yes/No with Yes as the default; otherwise it shows OK.
// Other bits change nothing. A window other than the main window passes
// itself as `owner`: the box then stays above it.
int MesBox(const QString& text, int flags, QObject* owner = nullptr);
// True when Yes was pressed.
bool AskYesNo(const QString& text, QObject* owner = nullptr);

// Opens a file or folder with its default application, the path being one
// argument (no shell). When the desktop cannot open it, an information box
// names it.
class TFNCUI {
public:
    static void OpenFile(const QString& fileName);
};
// Opens a web address in the default browser; when it cannot, an
// information box names the address.
void OpenURL(const QString& url);
