#include "app/UIUtils.h"

#include "app/UIServices.h"


QString& MesBoxTitle()
{
    static QString title;
    return title;
}

int MesBox(const QString& text, int flags)
{
    return UIServices().MessageBox(text, (flags & 4) != 0);
}

bool AskYesNo(const QString& text)
{
    return MesBox(text, 36) == mrYes;
}

void TFNCUI::OpenFile(const QString& fileName)
{
    UIServices().OpenExternal(fileName, false);
}

void OpenURL(const QString& url)
{
    UIServices().OpenExternal(url, true);
}
