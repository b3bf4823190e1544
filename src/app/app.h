// The program's identity: its names, version text, per-install
// identifier, resource folder, web addresses and the links to the two
// settings stores. One process-wide object, made on first use.
#pragma once

#include <QString>

class TStorage;

class TMyApp {
public:
    // Name "Brivent", internal name "settings", every other text empty.
    TMyApp();
    ~TMyApp() = default;
    TMyApp(const TMyApp&) = delete;
    TMyApp& operator=(const TMyApp&) = delete;

    // Links the program's own store and the maker-wide store (not owned).
    void InitStorage(TStorage* AppStorage, TStorage* CompanyStorage);
    // Reads the per-install identifier "cin" from the maker-wide store and
    // makes a new one when it is empty.
    void LoadFromStorage();
    // Makes a new per-install identifier (32 upper-case hexadecimal
    // digits), stores it under "cin" and writes the maker-wide file.
    void SetMachineID();
    // Name + " (" + Version + ")".
    QString Caption() const;

    TStorage* AppStorage() const { return FAppStorage; }
    TStorage* CompanyStorage() const { return FCompanyStorage; }

    const QString& Name() const { return FName; }
    void SetName(const QString& v) { FName = v; }
    const QString& InternalName() const { return FInternalName; }
    void SetInternalName(const QString& v) { FInternalName = v; }
    const QString& MachineID() const { return FMachineID; }
    const QString& Version() const { return FVersion; }
    void SetVersion(const QString& v) { FVersion = v; }
    const QString& Language() const { return FLanguage; }
    void SetLanguage(const QString& v) { FLanguage = v; }
    const QString& ManualURL() const { return FManualURL; }
    void SetManualURL(const QString& v) { FManualURL = v; }
    // The address of the install report: the setting "installreporturl"
    // of the program's store, trimmed; empty (no report) when it is not
    // set or there is no store.
    QString ServiceURL() const;
    const QString& DownloadWebURL() const { return FDownloadWebURL; }
    void SetDownloadWebURL(const QString& v) { FDownloadWebURL = v; }
    const QString& AppPath() const { return FAppPath; }
    void SetAppPath(const QString& v) { FAppPath = v; }
    const QString& ProductURL() const { return FProductURL; }
    void SetProductURL(const QString& v) { FProductURL = v; }

private:
    // Hook run at the end of LoadFromStorage; nothing to do here.
    void SetLoggingEmailAndVersion() {}

    TStorage* FAppStorage = nullptr;
    TStorage* FCompanyStorage = nullptr;
    QString FName;
    QString FInternalName;
    QString FMachineID;
    QString FVersion;
    QString FLanguage;
    QString FManualURL;
    QString FDownloadWebURL;
    QString FAppPath;
    QString FProductURL;
};

// The identity; made on the first call.
TMyApp& MyApp();
// Frees the identity (the next MyApp() makes a fresh one; for tests and
// the end of the program).
void FreeMyApp();

// The caption word of the transactions tab ("Transactions" until a
// translation replaces it).
QString& sTransactions();

// Sets the identity's resource folder from the path of the running
// executable: its folder + "../share/talvo/" (not resolved).
void InitResources(const QString& executablePath);

// The version text: the identity's version, followed by "-" and the
// trimmed first 50 characters of the first line of "origin.txt" in the
// resource folder when that gives a tag. Computed once and cached.
QString GetVersion();
// Drops the cached version text (for tests).
void ResetVersionCache();

// The user's Downloads folder (the XDG download folder), without creating
// it; with a trailing "/". Empty when the system names none.
QString DownloadsFolder();
// The first of the user's preferred languages, as the locale reports it.
QString SystemLanguage();

// Everything that runs at program start before the window or the
// command line: the version unit, sTransactions and the resource folder.
void InitializeProgram(const QString& executablePath);
