/*
 * Resets the model's process-wide state between tests: one routine frees accounts and securities
 * and restores the splits format, and a start/end pair brackets reader tests by pinning and then
 * unpinning the clock.
 */
#include "ModelTestState.h"

#include "model/DateHelper.h"
#include "model/ParsedTransaction.h"
#include "model/rtl.h"

void ResetTransactionModelForTests()
{
    rtl::ResetSettingsForTests();
    TParsedAccount::FreeAllAccounts();
    FreeSecurities();
    TParsedTransaction::SetSplitsAmountFormat(QStringLiteral(",0.00;-,0.00"));
}

void StartReaderTest()
{
    rtl::ResetSettingsForTests();
    // Adding 0.5 to the encoded date moves the clock half a day in, which is noon.
    rtl::SetClockForTests(rtl::EncodeDate(2026, 6, 15) + 0.5);
    ResetReaderStateForTests();
    TDateHelper::SetPreferredDateFormat("m/d/y");
}

void EndReaderTest()
{
    rtl::SetClockForTests(std::nullopt);
    rtl::ResetSettingsForTests();
    ResetReaderStateForTests();
}
