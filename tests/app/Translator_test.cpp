// Language files: lookup in the translator's folders, sections, id=text
// lines, and what reaches the windows.
#include "app/Translator.h"
#include "app/qt_print.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

class TWindow : public ITranslatable {
public:
    explicit TWindow(QString section) : FSection(std::move(section)) {}
    void Translate(quint16 iKey, const QString& value) override { Got.push_back({iKey, value}); }
    QString GetTranslateSectionName() override { return FSection; }
    void PostTranslate() override { ++PostCount; }
    std::vector<std::pair<int, QString>> Got;
    int PostCount = 0;

private:
    QString FSection;
};

using Lines = std::vector<std::pair<int, QString>>;

class LanguageFiles : public ::testing::Test {
protected:
    QTemporaryDir first, second;
    void TearDown() override { FreeTranslator(); }
    static QString Folder(const QTemporaryDir& d) { return d.path() + u'/'; }
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

} // namespace

TEST_F(LanguageFiles, SectionsLinesAndLimits)
{
    Write(Folder(first) + "fr.lng",
          "\xEF\xBB\xBF"
          "1=before any section\r\n"
          "\r\n"
          "[TfmMain]\r"
          "10003 = Open file \n"
          "abc=x\n"
          "65535=last id\n"
          "65536=too high\n"
          "75539=would fold onto 10003\n"
          "99999999999999999999=far too high\n"
          "-1=negative\n"
          "10004=\n"
          "no equals sign\n"
          "10005=a=b <b>not markup</b>\n"
          "Open [file]\n"
          "7=in section file\n");
    TVantrelTranslator& t = AddTranslatorPath(Folder(first));
    t.SetLanguage("fr");

    TWindow main("TfmMain");
    EXPECT_TRUE(t.Translate(&main));
    EXPECT_EQ(main.Got, (Lines{{10003, "Open file"}, {0, "x"}, {65535, "last id"},
                              {10005, "a=b <b>not markup</b>"}}));
    EXPECT_EQ(main.PostCount, 1);

    TWindow file("file"), other("TfmOther");
    t.Translate(&file);
    t.Translate(&other);
    EXPECT_EQ(file.Got, (Lines{{7, "in section file"}}));
    EXPECT_EQ(other.Got, (Lines{{1, "before any section"}}));  // the default section
}

TEST_F(LanguageFiles, FoldersAndLanguageSwitch)
{
    Write(Folder(second) + "fr.lng", "[TfmMain]\n10003=Ouvrir\n");
    Write(Folder(first) + "de.lng", "[TfmMain]\n10003=Öffnen\n");
    AddTranslatorPath(Folder(second));
    TVantrelTranslator& t = AddTranslatorPath(Folder(first));
    AddTranslatorPath(Folder(first));  // already listed
    EXPECT_EQ(t.PathList(), (QStringList{Folder(first), Folder(second)}));
    EXPECT_EQ(t.GetFileName("fr"), Folder(second) + "fr.lng");
    EXPECT_EQ(t.GetFileName("it"), Folder(second) + "it.lng");  // the last candidate
    EXPECT_EQ(t.GetTranslationType("fr"), tlftFile);
    EXPECT_EQ(t.GetTranslationType("it"), tlftNotAvailable);

    // No file: the window is registered and only told that it is done.
    TWindow a("TfmMain"), b("TfmMain");
    t.Translate(&a);
    EXPECT_TRUE(a.Got.empty());
    EXPECT_EQ(a.PostCount, 1);
    t.Translate(&b);
    EXPECT_EQ(t.TranslatedForms().size(), 2);

    t.SetLanguage("fr");  // every registered window at once
    EXPECT_EQ(a.Got, (Lines{{10003, "Ouvrir"}}));
    EXPECT_EQ(b.Got, (Lines{{10003, "Ouvrir"}}));
    t.SetLanguage("de");
    EXPECT_EQ(a.Got.back(), (std::pair<int, QString>{10003, "Öffnen"}));
    t.SetLanguage("it");  // no file: texts stay, PostTranslate only
    EXPECT_EQ(a.Got.size(), 2u);
    EXPECT_EQ(a.PostCount, 4);

    t.RemoveForm(&b);
    t.SetLanguage("fr");
    EXPECT_EQ(b.Got.size(), 2u);
}

TEST_F(LanguageFiles, StoredCodeNeverLeavesTheFolders)
{
    // A file outside the folders that a crafted code would reach.
    QDir(first.path()).mkdir("lang");
    Write(first.path() + "/secret.lng", "[TfmMain]\n1=leaked\n");
    TVantrelTranslator& t = AddTranslatorPath(first.path() + "/lang/");
    for (const char* code : {"../secret", "..\\secret", "/etc/passwd", "fr.lng", "fr_FR", "fr\n"}) {
        EXPECT_FALSE(TVantrelTranslator::IsValidLanguageCode(code)) << code;
        EXPECT_EQ(t.GetFileName(code), "") << code;
    }
    t.SetLanguage("../secret");
    EXPECT_EQ(t.Language(), "default");
    TWindow w("TfmMain");
    t.Translate(&w);
    EXPECT_TRUE(w.Got.empty());
    EXPECT_FALSE(TVantrelTranslator::IsValidLanguageCode(""));
    EXPECT_TRUE(TVantrelTranslator::IsValidLanguageCode("en-ca"));
}

TEST_F(LanguageFiles, UnreadableFileIsNoFile)
{
    // What lies under the file's name and cannot be read as a file: a
    // folder, and a FIFO (which must not make the program wait for a writer).
    const std::vector<std::pair<const char*, bool (*)(const QString&)>> cases = {
        {"folder", [](const QString& path) { return QDir().mkdir(path); }},
        {"fifo", [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
    };
    for (const auto& [what, make] : cases) {
        SCOPED_TRACE(what);
        QTemporaryDir dir;
        ASSERT_TRUE(make(Folder(dir) + "fr.lng"));
        TVantrelTranslator& t = AddTranslatorPath(Folder(dir));
        TWindow w("TfmMain");
        t.Translate(&w);
        EXPECT_NO_THROW(t.SetLanguage("fr"));
        EXPECT_TRUE(w.Got.empty());
        EXPECT_EQ(w.PostCount, 2);
        EXPECT_EQ(t.GetTranslateStrings("TfmMain"), nullptr);
        FreeTranslator();
    }
}

TEST(Translator, NamesAndLanguageList)
{
    EXPECT_EQ(TVantrelTranslator::GetResourceLanguageName("en-ca"), "EN_CA");
    EXPECT_EQ(TVantrelTranslator::GetResourceLanguageName("a-b-c"), "A_B-C");
    EXPECT_EQ(Translator().Language(), "default");
    QStringList list{"stale"};
    TVantrelTranslator::FillAvailableLanguages(list);
    ASSERT_EQ(list.size(), 10);
    EXPECT_EQ(list.first(), "en=English (United States)");
    EXPECT_EQ(list[2], "fr=Française");
    EXPECT_EQ(list.last(), "uk=Українська");
    FreeTranslator();
}

TEST_F(LanguageFiles, LanguageFileIntoAListAndTheFolderToWrite)
{
    TVantrelTranslator& t = Translator();
    QStringList list{"stale"};
    EXPECT_EQ(t.GetPathToWrite(), "");
    t.GetLanguageFile("fr", list);
    EXPECT_TRUE(list.isEmpty());  // no folder, no file

    Write(Folder(second) + "fr.lng", "\xEF\xBB\xBF" "1=top\r\n\r\n[TfmMain]\r10003 = Ouvrir \n");
    AddTranslatorPath(Folder(second));
    AddTranslatorPath(Folder(first));
    EXPECT_EQ(t.GetPathToWrite(), Folder(first));
    // The lines as the file holds them (empty lines and spaces kept), from
    // the second folder, the only one with the file.
    t.GetLanguageFile("fr", list);
    EXPECT_EQ(list, (QStringList{"1=top", "", "[TfmMain]", "10003 = Ouvrir "}));
    // An empty code is the current language, which has no file.
    t.GetLanguageFile("", list);
    EXPECT_TRUE(list.isEmpty());
    t.SetLanguage("fr");
    t.GetLanguageFile("", list);
    EXPECT_EQ(list.size(), 4);
    // A code that would leave the folders reads nothing.
    Write(first.path() + "/../escape.lng", "1=x\n");
    t.GetLanguageFile("../escape", list);
    EXPECT_TRUE(list.isEmpty());
    QFile::remove(first.path() + "/../escape.lng");
}

// No locale proposes a language: every answer is empty, whatever the
// locale, and the language chosen at creation is the current one.
TEST(Translator, LocalesProposeNoLanguage)
{
    const quint32 frCA = TVantrelTranslator::LocaleNumber(QLocale(QLocale::French, QLocale::Canada));
    const struct {
        const char* what;
        quint32 locale;
    } cases[] = {
        {"French (Canada)", frCA},
        {"German, no country", quint32(QLocale::German)},
        {"the system's", TVantrelTranslator::LocaleNumber(QLocale::system())},
        {"the C locale", TVantrelTranslator::LocaleNumber(QLocale::c())},
        {"no locale", 0},
        {"no language", 0xFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool withCountry : {true, false}) {
            EXPECT_EQ(TVantrelTranslator::GetLanguageForLocale(int(c.locale), withCountry), "");
            const TMyLocaleInfo info = TVantrelTranslator::GetMyLocaleInfo(c.locale, withCountry);
            EXPECT_EQ(info.LocaleID, 0u);
            EXPECT_EQ(info.Language, "");
            EXPECT_EQ(info.Country, "");
            EXPECT_EQ(info.CountryLanguage, "");
            EXPECT_EQ(info.Caption, "");
        }
    }
    EXPECT_EQ(TVantrelTranslator::GetDefaultLanguage(), "");
    EXPECT_EQ(TVantrelTranslator::GetDefaultCountry(), "");
    EXPECT_EQ(Translator().GetDefaultAvailableLanguage(), "default");
    FreeTranslator();
}

// A locale number and the texts Qt's locale data gives for it.
TEST(Translator, LocaleNumbersAndTheirTexts)
{
    const quint32 frCA = TVantrelTranslator::LocaleNumber(QLocale(QLocale::French, QLocale::Canada));
    const quint32 de = quint32(QLocale::German);  // no country
    EXPECT_EQ(TVantrelTranslator::LocaleNumber(QLocale(QLocale::German, QLocale::Austria)),
              de | (quint32(QLocale::Austria) << 16));
    EXPECT_EQ(TVantrelTranslator::MyGetLocaleStr(int(frCA), lsLanguageCode, "?"), "fr");
    EXPECT_EQ(TVantrelTranslator::MyGetLocaleStr(int(frCA), lsCountryCode, "?"), "CA");
    EXPECT_EQ(TVantrelTranslator::MyGetLocaleStr(int(frCA), lsNativeCountry, "?"), "Canada");
    EXPECT_EQ(TVantrelTranslator::MyGetLocaleStr(int(de), lsEnglishLanguage, "?"), "German");
    EXPECT_EQ(TVantrelTranslator::MyGetLocaleStr(int(de), lsCountryCode, "?"), "?");
    EXPECT_EQ(TVantrelTranslator::MyGetLocaleStr(int(frCA), lsEnglishCountry, "?"), "Canada");
    EXPECT_EQ(TVantrelTranslator::MyGetLocaleStr(int(frCA), 12345, "?"), "?");
    // No locale (0, the C locale, a number that names no language): the
    // caller's default.
    for (quint32 none : {0u, TVantrelTranslator::LocaleNumber(QLocale::c()), 0xFFFFu})
        EXPECT_EQ(TVantrelTranslator::MyGetLocaleStr(int(none), lsLanguageCode, "dflt"), "dflt") << none;
}
