// Fixtures of the CSV reader tests: fresh process-wide state (settings, a
// fixed clock, the reader and parser state, a preferred date order), and
// a transaction list with the accounts and securities it made freed after
// each test.
#pragma once

#include "formats/CSVParser.h"
#include "model/DateHelper.h"
#include "model/ParsedTransaction.h"
#include "model/rtl.h"

#include <gtest/gtest.h>

#include <optional>

inline void ResetCSVTestState(TDate now, const QString& dateFormat = QStringLiteral("m/d/y"))
{
    rtl::ResetSettingsForTests();
    rtl::SetClockForTests(now);
    ResetReaderStateForTests();
    ResetCSVParserStateForTests();
    TDateHelper::SetPreferredDateFormat(dateFormat);
}

// Rows read into `list` on 14 December 2026 at noon, dates in m/d/y order.
class CSVRowTest : public ::testing::Test {
protected:
    void SetUp() override { ResetCSVTestState(rtl::EncodeDate(2026, 12, 14) + 0.5); }
    void TearDown() override
    {
        list.Clear();
        TParsedAccount::FreeAllAccounts();
        FreeSecurities();
        rtl::SetClockForTests(std::nullopt);
    }
    TParsedTransactionList list;
};
