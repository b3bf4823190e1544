// The statement-reader dispatch: the reader of a statement file chosen by
// the file's extension (OFX, MT940 or QIF).
#pragma once

#include "model/ParsedTransaction.h"

#include <QString>
#include <QStringList>

// The statement readers.
enum class TStatementReader { None, OFX, MT940, QIF };

// Groups class operations only; never instantiated.
class TParserHelper {
public:
    TParserHelper() = delete;

    // The reader of an extension (with or without its leading ".", in any
    // letter case): ".OFX", ".QFX", ".OFC", ".QBO", ".ASO" OFX; ".STA",
    // ".940", ".MT940" MT940; ".QIF", ".QMTF" QIF; None for any other
    // (the lists of formats/FileExtensions.h).
    static TStatementReader ReaderForExtension(const QString& filetype);

    // Reads the already loaded `Lines` with the reader of `filetype` into
    // `transactions`; answers that reader's count, 0 when no reader fits
    // (nothing is read then). `filename` is not used; aQIFDateFormat is
    // the date order of the QIF reader. The QIF reader may insert lines
    // into `Lines`.
    static int GetImportTransactions(const QString& filename, const QString& filetype, QStringList& Lines,
                                     TParsedTransactionList& transactions, const TLoadCallback& LoadCallback,
                                     const QString& aQIFDateFormat);
};
