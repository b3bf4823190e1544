// The few things the program asks of the desktop: message boxes, file
// dialogs, a text prompt, the clipboard and opening a file or an address
// with its default application. The windows install the Qt implementation
// (app/windows/QtUIServices.h); tests install a scripted fake. Every text
// handed to these services is shown as plain text.
#pragma once

#include <QString>
#include <QStringList>

class QObject;

// Modal results of the message boxes.
enum : int { mrNone = 0, mrOK = 1, mrYes = 6, mrNo = 7 };

class IUIServices {
public:
    virtual ~IUIServices() = default;

    // A modal message box. A confirmation has Yes and No, Yes being the
    // default; otherwise the box has the single button OK. Returns the
    // modal result of the pressed button (mrNone when the box was closed
    // without one). The box belongs to the window `owner` and stays above
    // it; nullptr: to the window the services were given.
    virtual int MessageBox(const QString& text, bool confirmation, QObject* owner) = 0;
    // An open dialog starting in `folder` and proposing `fileName` (a name
    // without folder; may be empty); `filter` in Qt's "Name (*.x)" form,
    // ";;"-separated. Returns the chosen files (empty when cancelled); one
    // file at most unless `multiple`.
    virtual QStringList OpenFileNames(const QString& title, const QString& folder, const QString& fileName,
                                      const QString& filter, bool multiple) = 0;
    // A save dialog proposing `fileName` (a path). Empty when cancelled.
    virtual QString SaveFileName(const QString& title, const QString& fileName,
                                 const QString& filter) = 0;
    // Asks for one line of text, starting from `value`; false when
    // cancelled (then `value` is unchanged).
    virtual bool PromptText(const QString& title, const QString& label, QString& value) = 0;
    virtual QString ClipboardText() = 0;
    virtual void SetClipboardText(const QString& text) = 0;
    // Opens a file or folder (`isAddress` false) or a web address with the
    // system's default application, without waiting and without a shell.
    // False when the desktop could not hand it to a program.
    virtual bool OpenExternal(const QString& target, bool isAddress) = 0;
};

// The installed services; until something is installed, a quiet stand-in
// that shows nothing, answers mrNone, cancels every dialog and opens
// nothing (the command line never asks).
IUIServices& UIServices();
// Installs `services` (not owned; nullptr puts the stand-in back) and
// returns the previous one.
IUIServices* SetUIServices(IUIServices* services);
