// Run-time translation of window texts from language files.
//
// A language file is "<code>.lng" in one of the translator's folders,
// UTF-8 (a byte-order mark is skipped), any line breaks. A line holding
// "[" starts a section named by the text after it up to "]"; other lines
// are "id=text" with a decimal id. Lines before the first section form the
// section "---default---", which serves windows without a section.
#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <memory>

// A window that can be translated.
class ITranslatable {
public:
    virtual ~ITranslatable() = default;
    // Applies one translated text to the element with that id.
    virtual void Translate(quint16 iKey, const QString& value) = 0;
    // The window's section of the language file.
    virtual QString GetTranslateSectionName() = 0;
    // Called once after all lines of a translation were applied.
    virtual void PostTranslate() = 0;
};

enum TTranlationLanguageFileType { tlftFile, tlftResource, tlftNotAvailable };

// A locale's codes and caption (TVantrelTranslator::GetMyLocaleInfo, which
// gives the empty record).
struct TMyLocaleInfo {
    quint32 LocaleID = 0;
    QString Language;         // ISO 639 code, "fr"
    QString Country;          // ISO 3166 code, "CA"
    QString CountryLanguage;  // the language file code with the country, "fr-ca"
    QString Caption;          // the language's own name
};

// The kinds of locale text that MyGetLocaleStr looks up.
enum TLocaleStr : int {
    lsLanguageCode = 0x59,     // ISO 639 language code
    lsCountryCode = 0x5A,      // ISO 3166 country code
    lsNativeLanguage = 0x04,   // the language's name in that language
    lsNativeCountry = 0x08,    // the country's name in that language
    lsEnglishLanguage = 0x1001,
    lsEnglishCountry = 0x1002,
};

class TVantrelTranslator {
public:
    explicit TVantrelTranslator(const QString& AppName);
    ~TVantrelTranslator();
    TVantrelTranslator(const TVantrelTranslator&) = delete;
    TVantrelTranslator& operator=(const TVantrelTranslator&) = delete;

    // The current language code ("default" at creation).
    const QString& Language() const { return FLanguage; }
    // Switches the language and translates every registered window again,
    // in registration order. A code other than letters, digits and "-" is
    // refused (it would become part of a path) and nothing changes.
    void SetLanguage(const QString& aLanguage);
    // True for a code of letters, digits and "-" only (not empty).
    static bool IsValidLanguageCode(const QString& aLanguage);

    // Folders searched for language files, first one first; each ends
    // with "/".
    QStringList& PathList() { return FPathList; }

    // Translates one window (its section, else "---default---"; only
    // PostTranslate when there is neither) and registers it. Lines with
    // an empty text or an id above 65535 are not handed on. Always true.
    bool Translate(ITranslatable* O);
    // Unregisters a window (before it is destroyed).
    void RemoveForm(ITranslatable* O);
    // The registered windows, in registration order.
    const QList<ITranslatable*>& TranslatedForms() const { return FTranslatedForms; }

    // (Re)reads the current language's file; a missing or unreadable file
    // gives no sections.
    void LoadLanguageFile();
    // The lines of section Name, else of "---default---"; nullptr when the
    // file has neither. Reads the file anew. Owned by the translator.
    const QStringList* GetTranslateStrings(const QString& Name);
    // The file of a language (empty: the current one): aPath + code +
    // ".lng" when a folder is given, else the first folder of the list
    // that holds the file (the last folder's candidate when none does).
    // Empty with no folders, and for a code that IsValidLanguageCode
    // refuses.
    QString GetFileName(const QString& aLang, const QString& aPath = QString()) const;
    TTranlationLanguageFileType GetTranslationType(const QString& aLanguage) const;
    bool IsTranslationAvailable(const QString& aLanguage) const;
    // Languages built into the program: the resource ":/LNG_<NAME>".
    QString GetResourceLanguageFileName(const QString& aLang) const;
    bool IsResourceLanguageFileAvailable(const QString& aLang) const;
    // Upper case, first "-" replaced by "_" ("en-ca" gives "EN_CA").
    static QString GetResourceLanguageName(const QString& aLang);
    // The language chosen at creation: empty when the current language has
    // a file or a resource, else "default".
    QString GetDefaultAvailableLanguage() const;
    // The languages of the Language menu as "code=native name" lines.
    static void FillAvailableLanguages(QStringList& list);
    // The lines of a language's file (or resource) as they stand (empty:
    // the current language); the list is emptied first and stays empty
    // when there is none.
    void GetLanguageFile(const QString& aLanguage, QStringList& list) const;
    // The first folder of the list, empty when there is none.
    QString GetPathToWrite() const;

    // Locales. A locale number holds a QLocale::Language in its low 16 bits
    // and a QLocale::Territory in its high 16 bits; 0 (or a number that
    // names no language) is no locale.
    static quint32 LocaleNumber(const QLocale& locale);
    // The language proposals: the program proposes no language from a
    // locale, so the default language and country, the language file code
    // of any locale (with or without its country) are empty texts and a
    // locale's information is the empty record. GetDefaultAvailableLanguage
    // thus takes the current language.
    static QString GetDefaultLanguage();
    static QString GetDefaultCountry();
    static QString GetLanguageForLocale(int Locale, bool AddCountry);
    static TMyLocaleInfo GetMyLocaleInfo(quint32 LocaleID, bool CaptionCountry);
    // One text of a locale (a TLocaleStr) from Qt's locale data; Default
    // for no locale, an unknown kind or an empty answer.
    static QString MyGetLocaleStr(int Locale, int LocaleType, const QString& Default);

    // One parsed line of a language file.
    struct TLine {
        int Id;  // -1 when the id is outside 0..65535
        QString Text;
    };
    static TLine ParseLine(const QString& line);

private:
    struct TSection {
        QString Name;
        QStringList Lines;
    };

    // The text of a language's file or resource; empty when there is none.
    QString LanguageText(const QString& aLanguage) const;

    QString FLanguage = QStringLiteral("default");
    // The locale a language is proposed for (GetDefaultAvailableLanguage);
    // no code sets it, so no language is proposed.
    int FCurrentLocale = 0;
    QString FCurrentLanguage;
    QString FAppName;
    QList<ITranslatable*> FTranslatedForms;
    QList<TSection> FLanguageFileContent;
    QStringList FPathList;
};

// Stores the application name for the creation of the translator.
void SetTranslatorAppName(const QString& Name);
// The process-wide translator; made on first use with the stored name and
// the language GetDefaultAvailableLanguage.
TVantrelTranslator& Translator();
// Puts Folder first in the folder list unless it is there already
// (compared without regard to case); returns the translator.
TVantrelTranslator& AddTranslatorPath(const QString& Folder);
// Frees the translator (program end; tests).
void FreeTranslator();
