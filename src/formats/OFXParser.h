// Open Financial Exchange statements: the reader of both forms (the SGML
// form of OFX 1.x, whose elements need no end tags, and the XML form of
// OFX 2.x) and the account-type list of the OFX output.
#pragma once

#include "model/ParsedTransaction.h"

#include <QString>
#include <QStringList>

// Groups class operations and process-wide settings; never instantiated.
class TOFXParser {
public:
    TOFXParser() = delete;

    // ------------------------------------------------------------ reader

    // Reads the lines of an OFX statement file into accounts and
    // transactions. `transactions` is cleared first, then receives every
    // transaction read (it owns them); each transaction also joins its
    // account, and the securities listed by the file are registered.
    // `LoadCallback` (may be empty) is told (0, 0, nullptr) at the start,
    // (1, count, T) after each transaction (false stops the reading, the
    // transactions read so far are kept) and (2, 0, nullptr) at the end.
    // Answers the number of transactions read.
    static int ParseStrings(const QStringList& list, TParsedTransactionList& transactions,
                            const TLoadCallback& LoadCallback);

    // An OFX date-time text (YYYYMMDDHHMMSS.XXX[offset:zone], the time and
    // the zone optional) as a date; a date without time reads as 13:00 of
    // its day, the zone is not applied. Other texts go to the date reader;
    // 0 when nothing reads.
    static TDate OFXStrToDate(const QString& s);

    // Fixes the sign of an amount just read: a reward with the same sign
    // as the amount turns it round (and makes it a CREDIT or DEBIT); else,
    // when the transaction types are trusted, a DEBIT or CHECK that is
    // positive and a CREDIT or PAYMENT that is negative turn round.
    static void CorrectAmountSign(TParsedTransaction* T);

    // Whether CorrectAmountSign believes the transaction type (initially
    // false).
    static void SetTrustTransactionType(bool value);
    static bool TrustTransactionType();

    // Fills `items` with the account types an OFX file can carry.
    static void FillAccountTypes(QStringList& items);
};

// An OFX number: optional sign, digits with at most one "." or "," as the
// decimal mark, no grouping ("1,500" is 1.5). False when `s` is none.
bool ReadOFXNumber(const QString& s, double& value);

// Decodes the five XML entities (&amp; &lt; &gt; &quot; &apos;, names in
// any letter case) and numeric character references (&#233; &#xE9;) in
// one pass: a decoded text is never looked at again. A reference to a
// control character gives a space; anything that is no valid entity stays
// as written.
QString DecodeOFXText(const QString& s);
