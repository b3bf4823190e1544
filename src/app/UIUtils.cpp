/*
 * Thin wrappers that send message boxes and external opening through UIServices(), turning a
 * failed open into an information box.
 */
#include "app/UIUtils.h"

#include "app/UIServices.h"


QString& MesBoxTitle()
{
    static QString title;
    return title;
}

int MesBox(const QString& text, int flags, QObject* owner)
{
    // Only bit 4 matters: AskYesNo's 36 (32 + 4) asks Yes/No, while 64 has no bit 4 and shows OK.
    return UIServices().MessageBox(text, (flags & 4) != 0, owner);
}

bool AskYesNo(const QString& text, QObject* owner)
{
    return MesBox(text, 36, owner) == mrYes;
}

void TFNCUI::OpenFile(const QString& fileName)
{
    if (!UIServices().OpenExternal(fileName, false))
        MesBox(QStringLiteral("The desktop could not open ") + fileName + u'.', 64);
}

void OpenURL(const QString& url)
{
    if (!UIServices().OpenExternal(url, true))
        MesBox(QStringLiteral("The desktop could not open the address ") + url + u'.', 64);
}
