// What the statement fuzz targets do with what a reader gave: write it with
// every statement writer (OFX, QFX and QBO, QIF, MT940, bank-statement IIF)
// and read what each wrote again with its reader. An MT940 file whose
// statements do not add up, or a writer that refuses transactions it was
// given, stops the run.
#pragma once

#include "formats/IIFParser.h"
#include "formats/MT940Parser.h"
#include "formats/OFXParser.h"
#include "formats/QIFParser.h"
#include "model/DateHelper.h"
#include "model/ParsedTransaction.h"
#include "model/rtl.h"

#include "../tests/formats/MT940BalanceCheck.h"

#include <cstdio>
#include <cstdlib>

// Before each input: fixed settings and clock (once), the date reader's
// learnt state forgotten.
inline void PrepareStatementFuzzRun()
{
    static const bool init = [] {
        rtl::ResetSettingsForTests();
        rtl::SetClockForTests(rtl::EncodeDate(2026, 12, 14) + 0.5);
        return true;
    }();
    (void)init;
    ResetReaderStateForTests();
}

// After each input: every account and security the run made.
inline void EndStatementFuzzRun()
{
    TParsedAccount::FreeAllAccounts();
    FreeSecurities();
}

inline void FuzzFail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(detail));
    std::abort();
}

inline void WriteWithEveryWriter(const TParsedTransactionList& list)
{
    const TTransactionRefs refs = list.Refs();
    bool dated = !refs.empty();
    for (const TParsedTransaction* T : refs)
        if (T && T->Date() == 0) dated = false;

    for (const char* target : {"OFX", "Quicken QFX", "Quickbooks QBO", "Domino OFX"}) {
        QStringList lines;
        QString message;
        if (TOFXParser::CreateOFX(QString::fromLatin1(target), 0, refs, lines, QString(), QString(), QString(),
                                  QStringLiteral("."), 2, 4, false, false, false, true, true, false, 0, false,
                                  message)) {
            TParsedTransactionList again;
            TOFXParser::ParseStrings(lines, again, {});
        }
    }
    {
        QStringList lines;
        QString message;
        if (TQIFParser::SaveQIF(lines, refs, QStringLiteral("MM/DD/YYYY"), QStringLiteral("."), 2, 4, false,
                                qtQuickenWindows, false, true, 64, 64, 40, message)) {
            TParsedTransactionList again;
            TQIFParser::ParseStrings(lines, again, {}, QStringLiteral("m/d/y"));
        } else if (dated) {
            FuzzFail("QIF writer refused dated transactions", message);
        }
    }
    {
        TMT940Writer writer;
        if (writer.CreateLines(refs)) {
            const QString faults = mt940check::Check(writer.Lines());
            if (!faults.isEmpty()) FuzzFail("MT940 balances", faults + writer.Lines().join(u'\n'));
            TParsedTransactionList again;
            TMT940Parser::ParseStrings(writer.Lines(), again, {}, QString(), QString());
        } else if (dated) {
            FuzzFail("MT940 writer refused dated transactions", writer.ErrorMessage());
        }
    }
    {
        QStringList lines;
        QString message;
        TIIFParser::CreateIIF(lines, refs, QStringLiteral("Ask My Accountant"), QStringLiteral("Ask My Accountant"),
                              QStringLiteral("GENERAL JOURNAL"), false, QStringLiteral("MM/DD/YYYY"), false, message);
    }
}
