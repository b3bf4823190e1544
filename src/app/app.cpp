/*
 * Keeps one process-wide TMyApp, made on the first MyApp() call and destroyed by FreeMyApp, and
 * one cached version text behind GetVersion, dropped by ResetVersionCache. InitStorage must come
 * before LoadFromStorage: without a maker-wide store the identifier is made afresh on each load
 * and never kept. GetVersion reads the resource folder that InitResources sets, so it belongs
 * after InitializeProgram. Once cached, the version text does not follow later changes to the
 * version or the folder.
 */
#include "app/app.h"

#include "app/WebRequests.h"
#include "app/settings_helper.h"
#include "app/talvo_version.h"
#include "model/rtl.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QRegularExpression>
#include <memory>
#include <optional>

namespace {

std::unique_ptr<TMyApp>& Holder()
{
    static std::unique_ptr<TMyApp> app;
    return app;
}

std::optional<QString>& VersionCache()
{
    static std::optional<QString> v;
    return v;
}

// The key of the per-install identifier in the maker-wide store.
const QString kCin = QStringLiteral("cin");

}  // namespace

TMyApp::TMyApp() : FName(QStringLiteral("Brivent")), FInternalName(QStringLiteral("settings")) {}

void TMyApp::InitStorage(TStorage* AppStorage, TStorage* CompanyStorage)
{
    FAppStorage = AppStorage;
    FCompanyStorage = CompanyStorage;
}

void TMyApp::LoadFromStorage()
{
    FMachineID = FCompanyStorage ? FCompanyStorage->ReadString(kCin, QString()) : QString();
    if (FMachineID.isEmpty())
        SetMachineID();
    SetLoggingEmailAndVersion();
}

void TMyApp::SetMachineID()
{
    // The GUID text loses its dashes, is upper-cased and loses its braces, which leaves only its
    // hexadecimal digits.
    QString id = rtl::NewGuidString();
    id.remove(u'-');
    id = rtl::UpperCase(id);
    id.remove(u'{');
    id.remove(u'}');
    FMachineID = id;
    if (FCompanyStorage) {
        FCompanyStorage->WriteString(kCin, id);
        QString unwritten;  // written again at the next flush of the store
        FCompanyStorage->Flush(unwritten);
    }
}

QString TMyApp::ServiceURL() const
{
    return FAppStorage ? rtl::Trim(FAppStorage->ReadString(QLatin1String(kInstallReportURLKey), QString()))
                       : QString();
}

QString TMyApp::Caption() const
{
    return FName + QStringLiteral(" (") + FVersion + u')';
}

TMyApp& MyApp()
{
    auto& app = Holder();
    if (!app)
        app = std::make_unique<TMyApp>();
    return *app;
}

void FreeMyApp()
{
    Holder().reset();
}

QString& sTransactions()
{
    static QString s = QStringLiteral("Transactions");
    return s;
}

void InitResources(const QString& executablePath)
{
    MyApp().SetAppPath(rtl::ExtractFilePath(executablePath) + QStringLiteral("../share/talvo/"));
}

QString GetVersion()
{
    auto& cache = VersionCache();
    if (cache)
        return *cache;
    QString text = MyApp().Version();
    QFile f(MyApp().AppPath() + QStringLiteral("origin.txt"));
    if (!MyApp().AppPath().isEmpty() && QFileInfo(f.fileName()).isFile() && f.size() > 0 &&
        f.open(QIODevice::ReadOnly)) {
        // Only the first line matters; a long file is not read whole.
        QByteArray head = f.read(64 * 1024);
        if (head.startsWith("\xEF\xBB\xBF"))
            head.remove(0, 3);
        QString first = QString::fromUtf8(head);
        const qsizetype eol = first.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
        if (eol >= 0)
            first.truncate(eol);
        // A first line that is blank or only spaces gives an empty tag, and the version then stays
        // bare.
        const QString tag = rtl::Trim(rtl::Copy(first, 1, 50));
        if (!tag.isEmpty())
            text += u'-' + tag;
    }
    cache = text;
    return text;
}

void ResetVersionCache()
{
    VersionCache().reset();
}

QString DownloadsFolder()
{
    const QString d = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // An empty result stays empty rather than becoming "/", which would name the root folder.
    return d.isEmpty() ? d : rtl::IncludeTrailingPathDelimiter(d);
}

QString SystemLanguage()
{
    // value(0) gives an empty string when the system reports no language.
    return QLocale::system().uiLanguages().value(0);
}

void InitializeProgram(const QString& executablePath)
{
    InitTalvoVersion();
    // This resets the word to its untranslated text on every start, even if a translation replaced
    // it earlier.
    sTransactions() = QStringLiteral("Transactions");
    InitResources(executablePath);
}
