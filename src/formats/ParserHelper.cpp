// The statement-reader dispatch: see ParserHelper.h.
#include "formats/ParserHelper.h"

#include "formats/MT940Parser.h"
#include "formats/OFXParser.h"
#include "formats/QIFParser.h"
#include "model/rtl.h"

#include <array>

namespace {

struct TStatementExtension {
    const char* extension;  // upper case, without the "."
    TStatementReader reader;
};
constexpr std::array<TStatementExtension, 10> kStatementExtensions = {{
    {"OFX", TStatementReader::OFX},
    {"QFX", TStatementReader::OFX},
    {"OFC", TStatementReader::OFX},
    {"QBO", TStatementReader::OFX},
    {"ASO", TStatementReader::OFX},
    {"STA", TStatementReader::MT940},
    {"940", TStatementReader::MT940},
    {"MT940", TStatementReader::MT940},
    {"QIF", TStatementReader::QIF},
    {"QMTF", TStatementReader::QIF},
}};

}  // namespace

TStatementReader TParserHelper::ReaderForExtension(const QString& filetype)
{
    QString e = rtl::UpperCase(filetype);
    if (e.startsWith(u'.'))
        e.remove(0, 1);
    for (const TStatementExtension& item : kStatementExtensions)
        if (e == QLatin1String(item.extension))
            return item.reader;
    return TStatementReader::None;
}

int TParserHelper::GetImportTransactions(const QString& filename, const QString& filetype, QStringList& Lines,
                                         TParsedTransactionList& transactions, const TLoadCallback& LoadCallback,
                                         const QString& aQIFDateFormat)
{
    switch (ReaderForExtension(filetype)) {
    case TStatementReader::MT940:
        return TMT940Parser::ParseStrings(Lines, transactions, LoadCallback, QString(), QString());
    case TStatementReader::QIF: return TQIFParser::ParseStrings(Lines, transactions, LoadCallback, aQIFDateFormat);
    case TStatementReader::OFX: return TOFXParser::ParseStrings(Lines, transactions, LoadCallback);
    case TStatementReader::None: break;
    }
    return 0;
}
