/*
 * Translates the program's windows from language files. A file named after a language code is
 * looked for in each folder of the path list, then among the program's resources; it is read as
 * UTF-8 and split into sections, each opened by a line holding "[", whose lines read "id=text".
 * Translate reloads the file, takes the window's section (or the lines before any section), hands
 * each usable id and text to the window, and keeps the window so that SetLanguage can translate it
 * again. Translator() creates the one translator on first use, with the name given to
 * SetTranslatorAppName; FreeTranslator drops both.
 */
#include "app/Translator.h"

#include "app/Converter.h"
#include "model/rtl.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>

namespace {

// The name given to lines that come before any section line; GetTranslateStrings falls back to it
// when a window's own section is not found.
const QString kDefaultSection = QStringLiteral("---default---");

struct TLanguageName {
    const char* code;
    const char16_t* name;
};
// The languages FillAvailableLanguages offers, as "code=name" in this order, whether or not a file
// for them exists.
const TLanguageName kLanguages[] = {
    {"en", u"English (United States)"},
    {"en-ca", u"English (Canada)"},
    {"fr", u"Fran\u00e7aise"},
    {"de", u"Deutsche"},
    {"es", u"Espa\u00f1ola"},
    {"it", u"Italiana"},
    {"pl", u"Polski"},
    {"pt", u"Portugu\u00eas"},
    {"ru", u"\u0420\u0443\u0441\u0441\u043a\u0438\u0439"},
    {"uk", u"\u0423\u043a\u0440\u0430\u0457\u043d\u0441\u044c\u043a\u0430"},
};

// The text of a language file or resource; empty when it cannot be read.
QString ReadLanguageText(const QString& fileName)
{
    QByteArray bytes;
    // A name starting with ':' is a Qt resource path, read through QFile.
    if (fileName.startsWith(u':')) {
        QFile f(fileName);  // a resource of the program
        if (!f.open(QIODevice::ReadOnly))
            return {};
        bytes = f.readAll();
    } else if (QString unread; !rtl::ReadWholeFile(fileName, bytes, unread)) {
        return {};  // also a FIFO or a device under the file's name: never waited on
    }
    // The UTF-8 byte-order mark is cut before decoding, so the first line begins with its own
    // text.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return QString::fromUtf8(bytes);
}

QString gAppName;
std::unique_ptr<TVantrelTranslator> gTranslator;

}  // namespace

TVantrelTranslator::TVantrelTranslator(const QString& AppName)
    : FCurrentLanguage(QLocale::system().name()), FAppName(AppName)
{
}

TVantrelTranslator::~TVantrelTranslator() = default;

// Only ASCII letters, digits and '-' are accepted, so a code gives one plain file name: "en-ca"
// passes, while "en_CA" and "../x" fail.
bool TVantrelTranslator::IsValidLanguageCode(const QString& aLanguage)
{
    if (aLanguage.isEmpty())
        return false;
    for (QChar c : aLanguage) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                        (u >= u'0' && u <= u'9') || u == u'-';
        if (!ok)
            return false;
    }
    return true;
}

// An invalid code is ignored and the previous language stays; a valid one is taken even when no
// file exists for it.
void TVantrelTranslator::SetLanguage(const QString& aLanguage)
{
    if (!IsValidLanguageCode(aLanguage))
        return;
    FLanguage = aLanguage;
    // A copy: a window may unregister itself while it is translated.
    const QList<ITranslatable*> forms = FTranslatedForms;
    for (ITranslatable* O : forms)
        Translate(O);
}

// Examples: "12 = Open" gives Id 12 and "Open"; "70000=x" gives -1; a number too long for
// qlonglong also gives -1; a line without '=' gives Id 0 and empty text.
TVantrelTranslator::TLine TVantrelTranslator::ParseLine(const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return {0, QString()};
    const QString idText = line.left(eq).trimmed();
    TLine result{0, line.mid(eq + 1).trimmed()};
    bool ok = false;
    const qlonglong id = idText.toLongLong(&ok, 10);
    if (ok)
        result.Id = id >= 0 && id <= 0xFFFF ? int(id) : -1;
    else if (static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
             number.match(idText).hasMatch())
        result.Id = -1;  // a number too long for any id
    return result;
}

bool TVantrelTranslator::Translate(ITranslatable* O)
{
    // Every path returns true. A window is listed once, however often it is translated.
    if (!O)
        return true;
    // The pointer refers into FLanguageFileContent and holds only until the file is loaded again.
    if (const QStringList* lines = GetTranslateStrings(O->GetTranslateSectionName())) {
        for (const QString& line : *lines) {
            const TLine l = ParseLine(line);
            // An id outside the 16-bit range names no control, and an
            // empty text would blank one.
            if (l.Id < 0 || l.Text.isEmpty())
                continue;
            O->Translate(quint16(l.Id), l.Text);
        }
    }
    O->PostTranslate();
    if (!FTranslatedForms.contains(O))
        FTranslatedForms.append(O);
    return true;
}

void TVantrelTranslator::RemoveForm(ITranslatable* O)
{
    FTranslatedForms.removeAll(O);
}

// A line with '[' starts a section, named by what lies between the first '[' and the next ']' (to
// the end with no ']'): "x[Main]y" gives "Main". Empty lines are dropped.
void TVantrelTranslator::LoadLanguageFile()
{
    FLanguageFileContent.clear();
    const QString text = LanguageText(QString());
    if (text.isEmpty())
        return;

    QString section = kDefaultSection;
    TSection* current = nullptr;
    for (const QString& line : TConverter::SplitTextLines(text)) {
        if (line.isEmpty())
            continue;
        const qsizetype open = line.indexOf(u'[');
        if (open >= 0) {
            const qsizetype close = line.indexOf(u']', open + 1);
            section = line.mid(open + 1, close < 0 ? -1 : close - open - 1);
            current = nullptr;
            continue;
        }
        // An entry is added only once its section has a line, so a repeated name makes a second
        // entry; lookups take the first. The pointer is taken again after each append, since
        // appending may move the list's elements.
        if (!current) {
            FLanguageFileContent.append({section, {}});
            current = &FLanguageFileContent.last();
        }
        current->Lines.append(line);
    }
}

// A file in the path list wins over a resource; an empty code stands for the current language.
QString TVantrelTranslator::LanguageText(const QString& aLanguage) const
{
    const QString path = GetFileName(aLanguage);
    if (!path.isEmpty() && QFile::exists(path))
        return ReadLanguageText(path);
    if (IsResourceLanguageFileAvailable(aLanguage))
        return ReadLanguageText(GetResourceLanguageFileName(aLanguage));
    return {};
}

void TVantrelTranslator::GetLanguageFile(const QString& aLanguage, QStringList& list) const
{
    list = TConverter::SplitTextLines(LanguageText(aLanguage));
}

// AddTranslatorPath prepends, so this is the folder added last.
QString TVantrelTranslator::GetPathToWrite() const
{
    return FPathList.isEmpty() ? QString() : FPathList.first();
}

const QStringList* TVantrelTranslator::GetTranslateStrings(const QString& Name)
{
    LoadLanguageFile();
    for (const QString& wanted : {Name, kDefaultSection})
        for (const TSection& s : FLanguageFileContent)
            if (s.Name == wanted)
                return &s.Lines;
    return nullptr;
}

QString TVantrelTranslator::GetFileName(const QString& aLang, const QString& aPath) const
{
    const QString lang = aLang.isEmpty() ? FLanguage : aLang;
    // The code comes from the settings file: it must not name another
    // folder.
    if (!IsValidLanguageCode(lang))
        return {};
    const QString file = lang + QStringLiteral(".lng");
    // The folder is joined to the file name as given, with no separator added.
    if (!aPath.isEmpty())
        return aPath + file;
    // The first folder holding the file; when none does, the name in the last folder, and empty
    // with no folders. Callers therefore check that the file exists.
    QString result;
    for (const QString& folder : FPathList) {
        result = folder + file;
        if (QFile::exists(result))
            break;
    }
    return result;
}

TTranlationLanguageFileType TVantrelTranslator::GetTranslationType(const QString& aLanguage) const
{
    const QString path = GetFileName(aLanguage);
    if (!path.isEmpty() && QFile::exists(path))
        return tlftFile;
    if (IsResourceLanguageFileAvailable(aLanguage))
        return tlftResource;
    return tlftNotAvailable;
}

bool TVantrelTranslator::IsTranslationAvailable(const QString& aLanguage) const
{
    return GetTranslationType(aLanguage) != tlftNotAvailable;
}

// For example, "en-ca" gives ":/LNG_EN_CA".
QString TVantrelTranslator::GetResourceLanguageFileName(const QString& aLang) const
{
    return QStringLiteral(":/LNG_") + GetResourceLanguageName(aLang.isEmpty() ? FLanguage : aLang);
}

bool TVantrelTranslator::IsResourceLanguageFileAvailable(const QString& aLang) const
{
    const QString lang = aLang.isEmpty() ? FLanguage : aLang;
    return IsValidLanguageCode(lang) && QFile::exists(GetResourceLanguageFileName(lang));
}

QString TVantrelTranslator::GetResourceLanguageName(const QString& aLang)
{
    QString s = aLang.toUpper();
    const qsizetype dash = s.indexOf(u'-');
    if (dash >= 0)
        s[dash] = u'_';
    return s;
}

QString TVantrelTranslator::GetDefaultAvailableLanguage() const
{
    // The locale's language with its country, then without; an empty
    // proposal stands for the current language. Every proposal is empty
    // (GetLanguageForLocale).
    const QString proposals[] = {GetLanguageForLocale(FCurrentLocale, true),
                                 GetLanguageForLocale(FCurrentLocale, false)};
    for (const QString& lang : proposals)
        if (IsTranslationAvailable(lang))
            return lang;
    // "default" passes IsValidLanguageCode, so Translator() takes it as the language when no
    // proposal has a translation.
    return QStringLiteral("default");
}

void TVantrelTranslator::FillAvailableLanguages(QStringList& list)
{
    list.clear();
    for (const TLanguageName& l : kLanguages)
        list.append(QString::fromLatin1(l.code) + u'=' + QString::fromUtf16(l.name));
}

void SetTranslatorAppName(const QString& Name)
{
    gAppName = Name;
}

TVantrelTranslator& Translator()
{
    // The name must be set before this first call to reach the translator. The language is set
    // before any window is listed, so nothing is translated yet.
    if (!gTranslator) {
        gTranslator = std::make_unique<TVantrelTranslator>(gAppName);
        const QString lang = gTranslator->GetDefaultAvailableLanguage();
        if (TVantrelTranslator::IsValidLanguageCode(lang))
            gTranslator->SetLanguage(lang);
    }
    return *gTranslator;
}

TVantrelTranslator& AddTranslatorPath(const QString& Folder)
{
    TVantrelTranslator& t = Translator();
    // A folder already listed, compared without case, is not added again; a new one is searched
    // before older ones.
    if (!t.PathList().contains(Folder, Qt::CaseInsensitive))
        t.PathList().prepend(Folder);
    return t;
}

void FreeTranslator()
{
    // The next call to Translator() creates a new translator, with an empty name unless one is set
    // again.
    gTranslator.reset();
    gAppName.clear();
}
