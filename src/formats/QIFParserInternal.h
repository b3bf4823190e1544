// What the QIF writer asks of the target table (QIFParser.cpp).
#pragma once

#include <cstdint>

// The chosen date format does not replace the process-wide QIF one.
bool QIFTargetKeepsDateFormat(uint8_t target);
// The target gets a cleared-status line in each record.
bool QIFTargetWritesCleared(uint8_t target);
// The target gets "!ACCOUNT" blocks in a file of `AccountCount` accounts.
bool QIFTargetWritesAccountHeader(uint8_t target, int AccountCount);
