// The main window's two web requests: Help > Check for updates and the
// install report of the first start. Both run in the background; the
// window stays usable while they do.
#include "app/windows/talvo_fm_form_main.h"

#include "app/UIUtils.h"
#include "app/WebRequests.h"
#include "app/app.h"
#include "app/settings_helper.h"
#include "model/rtl.h"

#include <QAction>
#include <QPointer>
#include <QTimer>

namespace {

// The longest version text and reason shown; longer ones are cut (both
// may come from the server).
constexpr int kMaxShownVersion = 40;
constexpr int kMaxShownReason = 200;
// While the window is busy (a load processes events) an answer waits this
// long before it is shown.
constexpr int kBusyRetryMs = 200;

QString Shown(const QString& text, int most)
{
    return text.size() <= most ? text : text.left(most) + QStringLiteral("...");
}

// Shows the result of the update check; waits while the window is busy,
// so no box opens in the middle of a load.
void ShowUpdateCheck(QPointer<TfmMain> w, const TUpdateCheck& r)
{
    if (!w)
        return;
    if (w->Busy()) {
        QTimer::singleShot(kBusyRetryMs, w, [w, r] { ShowUpdateCheck(w, r); });
        return;
    }
    switch (r.Result) {
    case TUpdateCheck::ucNewer:
        if (AskYesNo(QStringLiteral("New version ") + Shown(r.NewVersion, kMaxShownVersion)
                     + QStringLiteral(" is available. Open the download page?")))
            OpenURL(MyApp().DownloadWebURL());
        break;
    case TUpdateCheck::ucLatest:
        MesBox(QStringLiteral("You have the latest version."), 64);
        break;
    case TUpdateCheck::ucNoAddress:
        MesBox(QStringLiteral("No address for the update check is set (setting \"")
                   + QLatin1String(kUpdateInfoURLKey) + QStringLiteral("\")."),
               64);
        break;
    case TUpdateCheck::ucFailed:
        MesBox(QStringLiteral("Could not check for updates: ") + Shown(r.Error, kMaxShownReason) + u'.', 64);
        break;
    }
    if (w)
        w->mnCheckForUpdates->setEnabled(true);
}

}  // namespace

TWebClient& TfmMain::Web()
{
    if (!FWeb)
        FWeb = std::make_unique<TWebClient>();
    return *FWeb;
}

void TfmMain::mnCheckForUpdatesClick()
{
    // One check at a time: the command is off until its answer is shown.
    if (!mnCheckForUpdates->isEnabled())
        return;
    mnCheckForUpdates->setEnabled(false);
    const QString url = AppStorage().ReadString(QLatin1String(kUpdateInfoURLKey), QString());
    QPointer<TfmMain> self(this);
    Web().IsNewerVersionAvailable(MyApp().Version(), url,
                                  [self](const TUpdateCheck& r) {
                                      // The box opens from the event loop, not
                                      // from inside the network reply's signal.
                                      if (self)
                                          QTimer::singleShot(0, self, [self, r] { ShowUpdateCheck(self, r); });
                                  });
}

void TfmMain::PostInstallReport()
{
    const TMyApp& app = MyApp();
    // Without an address nothing is asked of the network, not even a name
    // look-up ("installed" is kept all the same).
    const QString url = app.ServiceURL();
    if (url.isEmpty())
        return;
    // The answer is not used, and a failure is not retried or shown.
    Web().SendInstallReport(url, app.InternalName(), GetVersion(), app.MachineID());
}
