// The translator's locale routines: the locale numbers, one locale text
// from Qt's locale data, and the language proposals, which are empty.
#include "app/Translator.h"

namespace {

// The locale a number stands for; false for no locale.
bool LocaleOf(quint32 number, QLocale& locale)
{
    const int language = int(number & 0xFFFFu);
    const int territory = int(number >> 16);
    if (language <= QLocale::C || language > QLocale::LastLanguage || territory > QLocale::LastTerritory)
        return false;
    locale = QLocale(QLocale::Language(language), QLocale::Territory(territory));
    // Qt falls back to another language for a pair it has no data for.
    return locale.language() == QLocale::Language(language);
}

}  // namespace

quint32 TVantrelTranslator::LocaleNumber(const QLocale& locale)
{
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return 0;
    return quint32(locale.language()) | (quint32(locale.territory()) << 16);
}

// The program proposes no language of its own: these answer nothing, so
// the language chosen at creation is the current one (see
// GetDefaultAvailableLanguage).
QString TVantrelTranslator::GetDefaultLanguage()
{
    return {};
}

QString TVantrelTranslator::GetDefaultCountry()
{
    return {};
}

QString TVantrelTranslator::GetLanguageForLocale(int /*Locale*/, bool /*AddCountry*/)
{
    return {};
}

TMyLocaleInfo TVantrelTranslator::GetMyLocaleInfo(quint32 /*LocaleID*/, bool /*CaptionCountry*/)
{
    return {};
}

QString TVantrelTranslator::MyGetLocaleStr(int Locale, int LocaleType, const QString& Default)
{
    QLocale locale;
    if (!LocaleOf(quint32(Locale), locale))
        return Default;
    const bool anyTerritory = (quint32(Locale) >> 16) == 0;
    QString s;
    switch (LocaleType) {
    case lsLanguageCode: s = QLocale::languageToCode(locale.language()); break;
    case lsCountryCode: s = anyTerritory ? QString() : QLocale::territoryToCode(locale.territory()); break;
    case lsNativeLanguage: s = locale.nativeLanguageName(); break;
    case lsNativeCountry: s = anyTerritory ? QString() : locale.nativeTerritoryName(); break;
    case lsEnglishLanguage: s = QLocale::languageToString(locale.language()); break;
    case lsEnglishCountry: s = anyTerritory ? QString() : QLocale::territoryToString(locale.territory()); break;
    default: break;
    }
    return s.isEmpty() ? Default : s;
}
