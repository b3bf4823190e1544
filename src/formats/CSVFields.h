// The vocabulary of a mapping: every text of TCSVConfig that a profile
// stores, with its profile key and, for the fields that name an input
// column, the grid role that shows that column. The one table is read by
// the profile keys, the list of mapped columns, the grid's column lookup
// and the row reader's columns. The mapping window lists a row per grid
// column and finds the field of each through the column's role here
// (GetConfigFieldForColumn); the caption of a role's column comes from the
// grid view model, which maps each caption to its role once.
#pragma once

#include "formats/CSVParser.h"
#include "model/ParsedTransactionColumnNames.h"

#include <cstdint>
#include <span>

class TCSVRowColumns;

// Where a key stands in a profile file.
enum class TProfileKeyPlace : uint8_t {
    BeforeSplits,  // before "SPLITCOUNT"
    AfterSplits,   // after the split groups, before "HASHEADER"
    AfterLayout,   // after "FIELDSEPARATOR"
};

struct TCSVFieldInfo {
    QString TCSVConfig::*Member;
    const char16_t* Key;      // profile key
    TProfileKeyPlace Place;
    bool Column;              // names an input column; else a setting
    TColumnRole Role;         // the grid column that shows it; crCount when none;
                              // no two fields have the same role
    bool GridLookup;          // GetConfigFieldForColumn reaches it through Role;
                              // without it the mapping row of Role's column
                              // edits nothing
    // The column the row reader resolves it into; null when the row reader
    // does not read it, or reads it its own way (the amounts).
    int TCSVRowColumns::*RowColumn;
};

// Every field, in profile file order.
std::span<const TCSVFieldInfo> CSVFields();
