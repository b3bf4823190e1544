// Run-time translation of window texts from language files.
//
// A language file is "<code>.lng" in one of the translator's folders,
// UTF-8 (a byte-order mark is skipped), any line breaks. A line holding
// "[" starts a section named by the text after it up to "]"; other lines
// are "id=text" with a decimal id. Lines before the first section form the
// section "---default---", which serves windows without a section.
#pragma once

#include <QList>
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

    QString FLanguage = QStringLiteral("default");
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
