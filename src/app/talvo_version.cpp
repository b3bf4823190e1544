/*
 * Fills the program's identity with its fixed names, the version text from the header, and its
 * manual, download and product web addresses.
 */
#include "app/talvo_version.h"

#include "app/app.h"

void InitTalvoVersion()
{
    TMyApp& app = MyApp();
    app.SetName(QStringLiteral("Talvo"));
    app.SetInternalName(QStringLiteral("talvo"));
    app.SetVersion(QString::fromLatin1(APP_VERSION));
    app.SetManualURL(QStringLiteral("https://www.brivent.com/talvo/howto/"));
    app.SetDownloadWebURL(QStringLiteral("https://www.brivent.com/talvo/download/"));
    app.SetProductURL(QStringLiteral("https://www.brivent.com/talvo/"));
}
