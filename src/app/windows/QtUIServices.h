// The desktop services on Qt widgets: QMessageBox, QFileDialog,
// QInputDialog, the clipboard and QDesktopServices.
#pragma once

#include "app/UIServices.h"

#include <QUrl>

class QWidget;

class TQtUIServices final : public IUIServices {
public:
    // Dialogs are centred on `parent` (may be nullptr).
    explicit TQtUIServices(QWidget* parent = nullptr) : FParent(parent) {}
    void SetParent(QWidget* parent) { FParent = parent; }

    // The box's parent is `owner` when it is a window, else the parent
    // given here.
    int MessageBox(const QString& text, bool confirmation, QObject* owner) override;
    QStringList OpenFileNames(const QString& title, const QString& folder, const QString& fileName,
                              const QString& filter, bool multiple) override;
    QString SaveFileName(const QString& title, const QString& fileName,
                         const QString& filter) override;
    bool PromptText(const QString& title, const QString& label, QString& value) override;
    QString ClipboardText() override;
    void SetClipboardText(const QString& text) override;
    bool OpenExternal(const QString& target, bool isAddress) override;

    // The address handed to the system's opener: a local file URL of the
    // absolute path for a file, the address itself for a web address.
    // Invalid (nothing is opened) for an empty target, and for an address
    // whose scheme is not http, https or mailto: addresses may come from
    // the web, and a file: or custom-scheme address must not start a
    // program.
    static QUrl OpenTarget(const QString& target, bool isAddress);

private:
    QWidget* FParent;
};
