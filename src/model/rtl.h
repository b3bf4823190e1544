// Run-time helpers that the whole program leans on: text functions with
// 1-based, clamped indexes, the process-wide format settings, number and
// date formatting by pattern, calendar arithmetic on TDate, a clock that
// tests can pin, code pages through iconv, and a few file helpers.
//
// Texts are QString (UTF-16); every position and length below counts
// UTF-16 code units.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// A date: days since 30 December 1899, the fraction being the time of
// day. 0 means "no date".
using TDate = double;

namespace rtl {

// ---------------------------------------------------------------- text

// Removes every code <= 32 (not Unicode white space) at both ends / one end.
QString Trim(const QString& s);
QString TrimLeft(const QString& s);
QString TrimRight(const QString& s);

// 1-based position of `sub` in `s` at or after `offset`, 0 when absent or
// when `sub` is empty. An offset below 1 counts as 1.
int Pos(const QString& sub, const QString& s, int offset = 1);
// Case-insensitive (full Unicode folding) variant of Pos.
int PosText(const QString& sub, const QString& s, int offset = 1);
// 1-based copy of up to `count` characters from `index`. Index and count
// are clamped, so nothing is ever read past either end.
QString Copy(const QString& s, int index, int count);
// Copy from `index` to the end.
QString CopyFrom(const QString& s, int index);
// 1-based character access; a null QChar when out of range.
QChar CharAt(const QString& s, int index);

// ASCII-only case mapping (a-z / A-Z, nothing else changes).
QString UpperCase(const QString& s);
QString LowerCase(const QString& s);
// Full Unicode case mapping.
QString AnsiUpperCase(const QString& s);
QString AnsiLowerCase(const QString& s);
// QString::toCaseFolded's answer, made without its tables for plain ASCII
// text (where folding is lowering A-Z).
QString CaseFolded(const QString& s);

// Case-insensitive comparisons (ASCII letters only, like the run-time
// library's CompareText / SameText).
int CompareText(const QString& a, const QString& b);  // <0, 0, >0
bool SameText(const QString& a, const QString& b);
// Case-insensitive comparisons with full Unicode folding.
int AnsiCompareText(const QString& a, const QString& b);
bool AnsiSameText(const QString& a, const QString& b);
bool StartsText(const QString& prefix, const QString& s);  // Unicode, no case
bool EndsText(const QString& suffix, const QString& s);    // Unicode, no case
bool ContainsText(const QString& s, const QString& sub);   // Unicode, no case

enum ReplaceFlag : unsigned {
    rfNone = 0,
    rfReplaceAll = 1,  // every occurrence, else only the first
    rfIgnoreCase = 2,  // match without regard to case (Unicode folding)
};
QString StringReplace(const QString& s, const QString& oldPattern,
                      const QString& newPattern, unsigned flags);

// A whole 32-bit integer: optional leading "+" or "-", then one or more
// decimal digits, nothing else (no spaces, no hex). Overflow fails.
bool TryStrToInt(const QString& s, int& value);
int StrToIntDef(const QString& s, int def);
// The same rules for 64 bits.
bool TryStrToInt64(const QString& s, qint64& value);
QString IntToStr(qint64 v);

// Text to number with the run-time library's rules: spaces allowed at both
// ends, optional sign, digits with at most one decimal separator (the
// process-wide one, or that of `fs`), optional exponent ("E" or "e", sign,
// digits); no thousands separators. Anything else, the empty text
// included, is not a number and leaves `value` unchanged.
struct FormatSettings;
bool TryStrToFloat(const QString& s, double& value);
bool TryStrToFloat(const QString& s, double& value, const FormatSettings& fs);

// General text of a double, like FloatToStr: up to 15 significant digits,
// the process-wide decimal separator, no thousands separators; exponent
// form ("1E20", "1.5E-10") when more than 15 digits precede the point or
// the value is below 0.00001. "NAN", "INF" and "-INF" for the non-finite.
QString FloatToStr(double v);

// Comma text of a string list: items joined with ",", an item quoted with
// '"' (inner quotes doubled) when it holds a space, a comma, a quote or a
// code <= 32. An empty item is written as nothing, except that a list of
// one empty item gives '""'.
QString CommaText(const QStringList& items);
// Parses comma text: items separated by `delimiter` (",") or by codes
// <= 32 outside quotes, which are skipped around items; quoted items may
// hold anything, "" inside is one quote; a delimiter at the very end adds
// an empty item.
QStringList ParseCommaText(const QString& text, QChar delimiter = u',');
// Delimited text with a chosen delimiter and quote character; an item is
// quoted when it holds the delimiter, the quote or a code <= 32 (empty
// items as in CommaText).
QString DelimitedText(const QStringList& items, QChar delimiter, QChar quote = u'"');
// Splits delimited text (StrictDelimiter semantics: only `delimiter`
// separates; quoted items may hold the delimiter; "" is one quote).
QStringList ParseDelimitedText(const QString& text, QChar delimiter, QChar quote = u'"');

// Index of `s` in `list` compared without regard to case (Unicode), -1
// when absent.
int IndexOfText(const QStringList& list, const QString& s);
// name=value access on a list of lines: the name is the part before the
// first "=", compared without regard to case.
QString NameOf(const QString& line);
QString ValueOf(const QString& line);
QString Values(const QStringList& list, const QString& name);
int IndexOfName(const QStringList& list, const QString& name);

// ------------------------------------------------------ format settings

struct FormatSettings {
    QChar DecimalSeparator = u'.';
    QChar ThousandSeparator = u',';
    QChar ListSeparator = u',';
    QChar DateSeparator = u'/';
    QString ShortDateFormat = QStringLiteral("M/d/yyyy");
    QStringList ShortMonthNames;  // 12 entries, January first
    QStringList LongMonthNames;   // 12 entries
    QStringList ShortDayNames;    // 7 entries, Sunday first
    QStringList LongDayNames;     // 7 entries
};

// The process-wide settings. Filled from the system locale on first use;
// tests and routines that need other separators change it in place.
FormatSettings& Settings();
// Refills the process-wide settings from the system locale (the C / POSIX
// locale keeps the US English defaults). The list separator is ";" when
// the decimal separator is "," and "," otherwise. The short date format
// uses d, m and y with "/" standing for the date separator.
void LoadSettingsFromSystem();
// Sets the process-wide settings to the US English defaults that tests
// start from (".", ",", ",", "/", "M/d/yyyy", English month names).
void ResetSettingsForTests();

// Restores the process-wide decimal and thousands separators when it goes
// out of scope (for routines that switch them for one call).
class SeparatorGuard {
public:
    SeparatorGuard();
    ~SeparatorGuard();
    SeparatorGuard(const SeparatorGuard&) = delete;
    SeparatorGuard& operator=(const SeparatorGuard&) = delete;
private:
    QChar decimal_, thousands_;
};

// ----------------------------------------------------- number formatting

// Rounds half away from zero to `decimals` places (negative: to tens,
// hundreds, ...), decided on the decimal text as FormatFloat does.
double RoundTo(double v, int decimals);

// Formats by a pattern of up to three ";"-separated sections (positive,
// negative, zero). "0" writes a digit always, "#" only when significant,
// "." places the decimal separator, a "," before it asks for thousands
// separators; text in double or single quotes is written as is; "E+00" /
// "E-00" give the exponent form. An empty or missing negative/zero section
// falls back to the positive one (a negative value then gets a "-"); an
// empty pattern gives FloatToStr's text. Rounding is half away from zero,
// decided on the value's decimal text (shortest round-trip digits, at most
// 15 significant), so 1.005 gives "1.01" with "0.00". A value that rounds
// to zero is written with the zero (or positive) section, never as "-0.00".
QString FormatFloat(const QString& pattern, double v);
QString FormatFloat(const QString& pattern, double v, const FormatSettings& fs);
// FormatFloat rounds most values with one multiplication and takes the
// decimal text only near a rounding boundary; off, it always takes the
// text (tests compare the two ways).
void SetQuickRoundingForTests(bool on);

// ------------------------------------------------------------- dates

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // 0 for a month outside 1..12
bool IsValidDate(int year, int month, int day);
// Day count for a valid calendar date (years 1..9999), else false.
bool TryEncodeDate(int year, int month, int day, TDate& date);
TDate EncodeDate(int year, int month, int day);  // 0 when invalid
bool TryEncodeTime(int hour, int minute, int second, int msec, double& time);
void DecodeDate(TDate date, int& year, int& month, int& day);
void DecodeTime(TDate date, int& hour, int& minute, int& second, int& msec);
int YearOf(TDate date);
int MonthOf(TDate date);
int DayOf(TDate date);
// Day of week, 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDate date);
TDate DateOf(TDate date);  // whole day
TDate IncMonth(TDate date, int months);

// Formats a date by pattern: y/yy/yyyy, m/mm (month; after h or hh it is
// minutes), mmm/mmmm (month names), d/dd, ddd/dddd (day names), h/hh,
// n/nn, s/ss, z/zzz, am/pm and a/p, "/" the date separator, ":" the time
// separator (always ":"), text in double or single quotes as is. Letters
// in either case.
QString FormatDateTime(const QString& pattern, TDate date);
QString FormatDateTime(const QString& pattern, TDate date, const FormatSettings& fs);
// The date in the process-wide short date format.
QString DateToStr(TDate date);

// ------------------------------------------------------------- clock

// Now / Today through one clock that tests can pin.
TDate Now();
TDate Today();
int CurrentYear();
// Pins the clock to `now`; std::nullopt returns to the system clock.
void SetClockForTests(std::optional<TDate> now);
// Milliseconds since an arbitrary start (monotonic), 32 bits like the
// platform's tick count.
uint32_t GetTickCount();
// A new GUID in registry text form: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
QString NewGuidString();

// ------------------------------------------------------- code pages

constexpr int CP_UTF8 = 65001;
constexpr int CP_UTF16LE = 1200;
constexpr int CP_ASCII = 20127;

// The Windows code page of the locale's language (the "system ANSI code
// page" of the original platform): 1250 for Central European languages,
// 1251 Cyrillic, 1253 Greek, 1254 Turkish, 1255 Hebrew, 1256 Arabic,
// 1257 Baltic, 1258 Vietnamese, 874 Thai, 932 Japanese, 936 Simplified
// Chinese, 949 Korean, 950 Traditional Chinese, 1252 otherwise.
int SystemAnsiCodePage();
// Overrides the answer of SystemAnsiCodePage (0 restores the locale's).
void SetSystemAnsiCodePageForTests(int codePage);

// Encodes text in a code page through iconv. A character the code page
// cannot hold becomes "?". 65001 is UTF-8 (no byte-order mark here).
QByteArray EncodeText(const QString& text, int codePage);
// The same bytes appended to `out` (whose capacity a caller encoding text
// piece by piece can keep between pieces).
void AppendEncodedText(QByteArray& out, QStringView text, int codePage);
// True when EncodeText writes every character of `text` in `codePage` as
// itself, none as "?". Characters below 128 in a code page that holds
// ASCII answer at once; any other character is asked of the encoder once
// per code page and its answer kept.
bool CanEncodeText(QStringView text, int codePage);
// Decodes bytes of a code page; bytes that do not decode become U+FFFD.
QString DecodeText(const QByteArray& bytes, int codePage);
// True when the bytes are valid UTF-8.
bool IsValidUtf8(const QByteArray& bytes);

// ------------------------------------------------------------- files

bool FileExists(const QString& path);
bool DirectoryExists(const QString& path);
bool ForceDirectories(const QString& path);
QString ExtractFileName(const QString& path);
QString ExtractFilePath(const QString& path);   // with the trailing "/"
QString ExtractFileExt(const QString& path);    // with the ".", "" when none
QString ChangeFileExt(const QString& path, const QString& ext);
QString IncludeTrailingPathDelimiter(const QString& path);

// Writes bytes to `path` through a temporary file in the same folder and
// a rename: a failed write leaves an existing file untouched. False, with a
// message naming the file and the reason in `error`, when it fails.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString& error);

// The same write made piece by piece, for a file too large to be held in
// memory first: Open creates the temporary file, Write appends bytes to it
// and Commit puts it in place of `path`. Each answers true, or false with
// the message WriteFileAtomically would give; after a failure the later
// steps do nothing and give that message again. Until Commit succeeds an existing
// file stays untouched; a writer dropped before that removes its
// temporary file.
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool Open(const QString& path, QString& error);
    bool Write(const char* data, size_t size, QString& error);
    bool Commit(QString& error);
    // Starts the disk write of what was written since the last call,
    // without waiting for it, so that Commit's wait for the disk covers
    // only the end of a long file.
    void StartWriteback();

private:
    QString DoOpen(const QString& path);
    QString DoWrite(const char* data, size_t size);
    QString DoCommit();
    static bool Done(const QString& message, QString& error);
    QString Fail(int err);  // "Cannot write file ..."; removes the temporary file

    QString path_;
    QString dir_;
    QByteArray targetName_;
    QByteArray tempName_;
    int fd_ = -1;
    QString error_;
    qint64 written_ = 0;  // bytes written so far
    qint64 writebackFrom_ = 0;  // where the next StartWriteback begins
};
// Reads a whole file; false with a message when it cannot be read.
bool ReadWholeFile(const QString& path, QByteArray& bytes, QString& error);

}  // namespace rtl
