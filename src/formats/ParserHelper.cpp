// The statement-reader dispatch: see ParserHelper.h.
#include "formats/ParserHelper.h"

#include "formats/FileExtensions.h"
#include "formats/MT940Parser.h"
#include "formats/OFXParser.h"
#include "formats/QIFParser.h"
#include "model/rtl.h"

TStatementReader TParserHelper::ReaderForExtension(const QString& filetype)
{
    using namespace FileExtensions;
    // The extension is upper-cased and given a leading "." so that any spelling matches the lists,
    // e.g. "qfx" becomes ".QFX" and is read as OFX.
    QString e = rtl::UpperCase(filetype);
    if (!e.startsWith(u'.'))
        e.prepend(u'.');
    // The lists are tried in order OFX, MT940, QIF, so the first list that holds the extension
    // decides the reader.
    if (OneOf(kOFXStatement, e))
        return TStatementReader::OFX;
    if (OneOf(kMT940Statement, e))
        return TStatementReader::MT940;
    if (OneOf(kQIFStatement, e))
        return TStatementReader::QIF;
    return TStatementReader::None;
}

int TParserHelper::GetImportTransactions(const QString& filename, const QString& filetype, QStringList& Lines,
                                         TParsedTransactionList& transactions, const TLoadCallback& LoadCallback,
                                         const QString& aQIFDateFormat)
{
    switch (ReaderForExtension(filetype)) {
    case TStatementReader::MT940:
        // The MT940 reader is passed two empty texts for its last two arguments.
        return TMT940Parser::ParseStrings(Lines, transactions, LoadCallback, QString(), QString());
    case TStatementReader::QIF: return TQIFParser::ParseStrings(Lines, transactions, LoadCallback, aQIFDateFormat);
    case TStatementReader::OFX: return TOFXParser::ParseStrings(Lines, transactions, LoadCallback);
    case TStatementReader::None: break;
    }
    // Reached only for None: no reader runs, `transactions` is untouched and the count is 0.
    return 0;
}
