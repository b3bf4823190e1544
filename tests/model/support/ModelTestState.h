// Puts the model's process-wide state back to known values between tests.
#pragma once

// US settings, every account and the security registry freed, the splits
// amount format back to its default.
void ResetTransactionModelForTests();

// The date and amount readers from a known state: US settings, the clock
// pinned to 15 June 2026 at noon, month-day-year preferred.
void StartReaderTest();
// Unpins the clock and puts the settings and the reader state back.
void EndReaderTest();
