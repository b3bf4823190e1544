#include "app/windows/QtUIServices.h"

#include "app/UIUtils.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

int TQtUIServices::MessageBox(const QString& text, bool confirmation, QObject* owner)
{
    // A box belongs to the window that shows it: parented to the main
    // window instead, it would lift the main window over a modal window
    // that asked.
    QWidget* ownerWidget = qobject_cast<QWidget*>(owner);
    QMessageBox box(ownerWidget ? ownerWidget->window() : FParent);
    // The program's name as its windows show it.
    box.setWindowTitle(MesBoxTitle().isEmpty() ? QApplication::applicationDisplayName() : MesBoxTitle());
    // File names, writer messages and texts from the web or a language
    // file are never markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    if (confirmation) {
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setIcon(QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
    }
    box.exec();
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
        return mrYes;
    case QMessageBox::No:
        return mrNo;
    case QMessageBox::Ok:
        return mrOK;
    default:
        return mrNone;
    }
}

QStringList TQtUIServices::OpenFileNames(const QString& title, const QString& folder, const QString& fileName,
                                         const QString& filter, bool multiple)
{
    // A path names the file the dialog selects in its folder.
    const QString start = fileName.isEmpty() ? folder : QDir(folder).filePath(fileName);
    if (multiple)
        return QFileDialog::getOpenFileNames(FParent, title, start, filter);
    const QString name = QFileDialog::getOpenFileName(FParent, title, start, filter);
    return name.isEmpty() ? QStringList() : QStringList{name};
}

QString TQtUIServices::SaveFileName(const QString& title, const QString& fileName,
                                    const QString& filter)
{
    return QFileDialog::getSaveFileName(FParent, title, fileName, filter);
}

bool TQtUIServices::PromptText(const QString& title, const QString& label, QString& value)
{
    QInputDialog dlg(FParent);
    dlg.setWindowTitle(title);
    dlg.setLabelText(label);
    dlg.setTextValue(value);
    // QInputDialog's label guesses rich text; outside texts stay plain.
    for (QLabel* l : dlg.findChildren<QLabel*>())
        l->setTextFormat(Qt::PlainText);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    value = dlg.textValue();
    return true;
}

QString TQtUIServices::ClipboardText()
{
    return QGuiApplication::clipboard()->text();
}

void TQtUIServices::SetClipboardText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

QUrl TQtUIServices::OpenTarget(const QString& target, bool isAddress)
{
    if (target.isEmpty())
        return {};
    if (!isAddress)
        return QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
    const QUrl url(target, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != "http" && scheme != "https" && scheme != "mailto"))
        return {};
    return url;
}

bool TQtUIServices::OpenExternal(const QString& target, bool isAddress)
{
    // QDesktopServices hands the address to the desktop's opener as one
    // argument; no shell sees it.
    const QUrl url = OpenTarget(target, isAddress);
    return url.isValid() && QDesktopServices::openUrl(url);
}
