// Reads dates written the way banks, spreadsheets and users write them
// (01/15/2021, 15.01.2021, 2021-01-15T10:30:00Z, Jan 15, 2021, 15-JAN-21,
// 15 de enero de 2021, 20210115, 15.01., 1/15'21 ...), and keeps the
// process-wide date-order state that a file load learns: the preferred
// order, the order confirmed by unambiguous dates and their weights.
#pragma once

#include "model/rtl.h"

#include <QString>
#include <QStringList>
#include <array>

// True when low <= value <= high.
bool InRangeInt(int value, int low, int high);

// Groups class operations and process-wide state; never instantiated.
// Everything runs on the user-interface thread.
class TDateHelper {
public:
    TDateHelper() = delete;

    // The three orders, by index into the format weights.
    static const std::array<QString, 3> DateFormatNames;  // "M/D/Y", "D/M/Y", "Y/M/D"

    // ------------------------------------------------------ date reader

    // Reads `s` as a date into `aDate` (at 13:00 of its day); False and
    // `aDate` 0 when it is not a date. `aDateFormat` names the order tried
    // first ("m/d/y", "D/M/Y", "y/m/d" ...; empty: the preferred order);
    // the other orders are tried when it does not read. `YearToUse` is the
    // year of a date written without one: 0 the default year, > 0 that
    // year, < 0 such a date does not read. A date that can be read only one
    // way counts as evidence for its order (SetConfirmedDateFormat);
    // `confirmed` receives the index of that order in DateFormatNames, -1
    // when the date confirmed none.
    static bool ConvertDate(const QString& s, TDate& aDate, const QString& aDateFormat,
                            int YearToUse, int* confirmed = nullptr);
    // The same with the current order (GetCurrentDateFormat).
    static bool ConvertDate(const QString& s, TDate& aDate, int YearToUse);
    // True when `s` reads as a date (default year for a date without one).
    static bool IsDate(const QString& s);
    // True when `s` reads as a date that has its year written.
    static bool isFullDate(const QString& s);

    // --------------------------------------------- orders and formats

    // The order list "m/d/y", "d/m/y", "y/m/d"; owned here.
    static const QStringList& GetDefaultDateFormats();
    // The date separators: the system's, "/", "-", "." when dots count as
    // separators at the time the list is made, "'". Owned here; made anew
    // after ConsiderDotAsSeparator.
    static const QStringList& GetDateSeparators();
    // Index in the order list of the order whose first letter matches the
    // first letter of `aShortDateFormat` (empty: the preferred order), -1
    // when none does. "DD.MM.YYYY" gives 1, "yyyy-mm-dd" gives 2.
    static int GetDateFormatIndex(const QString& aShortDateFormat);
    // The text at `i` of `list` (null: the order list); a negative `i`
    // counts as 0; empty when `i` is past the end.
    static QString GetDateFormatByIndex(int i, const QStringList* list = nullptr);
    // The lower-case order text of the preferred order.
    static QString GetCurrentDateFormat();
    static QString PreferredDateFormat();
    static QString ConfirmedDateFormat();
    // Makes the order named by the first letter of `s` preferred and
    // confirmed ("m/d/y" when the letter names none) and clears the weights.
    static void SetPreferredDateFormat(const QString& s);
    // Records that order `s` ("M/D/Y" ...) read a date unambiguously.
    static void SetConfirmedDateFormat(const QString& s);
    // True when the confirmed order is another order than the preferred.
    static bool RescanNeeded();
    // Makes the order with the most weight (else the confirmed order)
    // preferred.
    static void SetConfirmedAsPreferredDateFormat();
    static void ResetDateFormatWeights();
    // Whether a dot counts as a date separator; makes the separator list
    // anew.
    static void ConsiderDotAsSeparator(bool value);
    static void DateDotSeparatorConfirmed(bool value);
    static bool IsDotConsideredAsSeparator();
    // Two-digit years 70-99 after "/...'" count as 20xx (Quicken dates).
    static void ProcessQuickenDates(bool value);
    // The year that two-digit years are judged against.
    static int CurrentYear();
    static void SetCurrentYear(int y);
    static void InitCurrentYear();
    // A date-format pattern in which every character that is not a date or
    // time letter prints literally: MM/DD/YYYY gives MM"/"DD"/"YYYY.
    static QString NormalizeDateFormat(const QString& s);
    // ANow - AThen in tenths of a second (truncated); 0 when either is 0.
    static int MomentsBetween(TDate ANow, TDate AThen);

    // ------------------------------------ month names, times, ranges

    // `s` with month names of other languages replaced by English ones.
    static QString MonthToEnglish(const QString& s);
    // The month 1..12 named at the start of `s`, 0 when none.
    static int LocateMonth(const QString& s);
    static bool HasMonth(const QString& s);
    // TMatchHelper::Match of the English translation of `sValue` against the
    // 23 English month words.
    static bool MonthMatch(const QString& sValue, bool HasToBeExact, bool HastoStartWith,
                           const QString& ExtraValue);
    // True for a time of day: hh:mm:ss, or h:mm with AM or PM.
    static bool IsTime(const QString& s);
    // Reads a date (with its year) at the start of a longer text.
    static bool FindDate(const QString& s, TDate& d1);
    // Reads a range such as "FROM 01/05/2021 TO 31/05/2021".
    static bool FindDateRange(const QString& s, TDate& d1, TDate& d2);
    static bool IsDateRange(const QString& s);
    // Two dates of two words each ("15 JAN 15 FEB"): their texts.
    static bool TwoDatesTogether(const QString& s, QString& d1, QString& d2);

    // ----------------------------------------------------------- tests

    // Puts all date-reader state back to what program start gives, taking
    // the current year from the clock (rtl::SetClockForTests) and the
    // preferred order from rtl::Settings().ShortDateFormat; switches the
    // shortcut back on.
    static void ResetForTests();

    // Switches off the shortcut for the most common date shapes, so that
    // tests can check that it gives what the full rules give.
    static void UseFastPathsForTests(bool on);

private:
    enum { kNoShape, kShapeRead };
    // The parts of the most common shapes ("01/15/2024", "2024-01-15",
    // "15.01.2024", "Jan 15, 2024", "15 Jan 2024"), as the full rewrite
    // gives them (its canonical text is then never a whole integer);
    // kNoShape for every other text.
    static int CommonShape(const QString& s, QStringList& parts);
    static int CommonShapeWithTime(const QString& s, QStringList& parts);
    static int CheckSeparators(const QStringList& parts);
    static bool RewriteDate(const QString& O, const QString& aDateFormat, int YearToUse, int Y0,
                            QString& S, QStringList& parts);
    // Reads a date as the locales write it (weekday and month names of
    // every language, the words of their date formats); the reader's own
    // rules come first.
    static bool ReadLocaleDate(const QString& s, const QString& aDateFormat, int Y0, TDate& aDate,
                               int* confirmed);
    static bool ReadDateParts(const QString& O, bool wholeTextIsInteger, const QStringList& parts,
                              const QString& aDateFormat, int Y0, TDate& aDate, int* confirmed);

    // The year of the clock, read at most once a second (reading the clock
    // costs more than reading a date).
    static int YearOfNow();

    // Runs the start-up initialisation on first use.
    static void EnsureInit();
    static void InitState();

    static inline bool FInitialized = false;
    static inline bool FUseFastPaths = true;
    static inline bool FYearOfNowRead = false;
    static inline uint32_t FYearOfNowTick = 0;
    static inline int FYearOfNow = 0;
    static inline QString FPreferredFormat;
    static inline QString FConfirmedFormat;
    static inline std::array<int, 3> FFormatWeights{0, 0, 0};
    static inline bool FDotAsSeparator = false;
    static inline bool FDotSeparatorConfirmed = false;
    static inline bool FQuickenDates = false;
    static inline int FCurrentYear = 0;
    static inline int FDefaultYear = 0;
    static inline bool FDateSeparatorsMade = false;   // FDateSeparators made
    static inline QStringList FDateSeparators;
    static inline bool FDateSeparatorsUsual = false;  // only "/", "-", "." and "'"
};

// Resets every process-wide reader state (dates, amounts, keyword cache)
// to start values, for tests. Pin the clock and set rtl::Settings() first.
void ResetReaderStateForTests();
