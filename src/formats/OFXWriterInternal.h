// Shared by the parts of the OFX writer: its process-wide settings, the
// aggregate names of each account type, and the record of one statement
// transaction.
#pragma once

#include "formats/OFXParser.h"

#include <QString>
#include <cstdint>

namespace ofxwriter {

struct TSettings {
    int MemoLimit = 255;
    bool AddDescriptionToPayee = false;
    bool NonNumericChecks = true;
    bool CloseAllTags = false;
    bool GenerateUniqueReference = false;
    bool DeterministicReference = false;
    bool SeparateSplits = false;
    bool ForceCurrency = false;
    QString DefaultCurrency = QStringLiteral("USD");
    QString DefaultAccountID = QStringLiteral("10000001");
    QString DefaultAccountType = QStringLiteral("CHECKING");
    QString DefaultBankingINTUBID;
    QString DefaultCreditCardINTUBID;
    QString DefaultInvestmentINTUBID;
};

TSettings& Settings();

// The aggregates of a statement, by the account's OFX type code.
struct TAggregateNames {
    const char* MessageSet;
    const char* Response;
    const char* Statement;
    const char* Account;
    const char* TransactionList;
};
const TAggregateNames& AggregateNames(uint8_t typeCode);
// 0 bank, 1 credit card, 2 investment: the order of the message sets.
int MessageSetRank(uint8_t typeCode);

// The OFX type code of an account (its OFX type text, else the default
// account type); the default type's code for no account.
uint8_t OFXTypeCode(const TParsedAccount* A);

// A number written with the call's format and separators.
QString FormatNumber(const QString& format, double v, const TOFXWriteContext& context);

// A FITID not yet given in this file: `id` cleaned, with "-2", "-3" ...
// appended while it is taken.
QString UniqueFITID(const QString& id, TOFXWriteContext& context);

// The security a trade names, as the security list and the trade's SECID
// give it: the trade's own id (with its id type, else "OTHER"), else its
// ticker (type "TICKER"), else an id made from its name (type "NAME"),
// stable from one write to the next. The name falls back on the ticker,
// then the trade's own id, then "Unnamed security" (a trade that names no
// security at all), so that no listed security is nameless.
TSecurity TradeSecurity(const TParsedTransaction* T);

}  // namespace ofxwriter
