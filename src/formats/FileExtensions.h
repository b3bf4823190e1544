// The file extensions the program knows, each list declared once and side
// by side: the kinds a chosen file counts as, the files a load reads, the
// CSV helper's test, the open dialog's filter and the statement readers.
// Extensions are upper case with their dot; compare the upper-cased
// extension of a file name (rtl::ExtractFileExt) with them.
#pragma once

#include <QString>
#include <QStringView>
#include <array>

namespace FileExtensions {

// ---- File kinds (the kind of a chosen file, TConverter::FileType)
//
// Each list is one text. An extension counts as listed when it occurs in
// the text (ListedIn), so a partial extension such as ".XL" counts for the
// list that holds ".XLS"; an empty one counts for none.
inline constexpr QStringView kPDFKind = u".PDF";  // exact
inline constexpr QStringView kQIFKind = u".QIF.QMTF";
inline constexpr QStringView kOFXKind = u".QBO.QFX.OFX.QBX.OFC";
inline constexpr QStringView kCSVKind = u".CSV.TXT.XLS.XLSX.XLSM.ETX.OUT";
inline constexpr QStringView kMT940Kind = u".STA.940.MT940";

inline bool ListedIn(QStringView list, QStringView ext)
{
    return !ext.isEmpty() && list.contains(ext);
}

// ---- What a load reads
//
// An extension that contains kWorkbook is read as a workbook (.XLS, .XLSX,
// .XLSM); one of kDelimitedText as delimited text. Any other is not read.
inline constexpr QStringView kWorkbook = u".XLS";
inline constexpr std::array<QStringView, 4> kDelimitedText = {u".CSV", u".TXT", u".ETX", u".OUT"};
// A text file whose first line may show it is an MT940 statement.
inline constexpr QStringView kSniffedText = u".TXT";
// The CSV helper's files (TCSVHelper::IsCSVFile): the workbooks and these.
inline constexpr std::array<QStringView, 2> kCSVHelperText = {u".CSV", u".TXT"};

// True when `ext` is one of `list`.
template <std::size_t N>
bool OneOf(const std::array<QStringView, N>& list, QStringView ext)
{
    for (QStringView e : list)
        if (e == ext)
            return true;
    return false;
}

// ---- The open dialog's filter (the files of kCSVKind, then all files)
inline const QString kOpenDialogFilter =
    QStringLiteral("CSV/Excel files (*.xls *.xlsx *.csv *.txt *.xlsm *.etx *.out);;All Files (*)");

// ---- Statement readers (the statement-reader dispatch), matched exactly
//
// The QIF and MT940 readers read the files of the QIF and MT940 kinds
// above. The two OFX lists differ on purpose, each as its own use needs
// it: the OFX kind tells the window how to treat a chosen file (one of that
// kind is never taken for delimited text), the reader list which files the
// OFX reader reads. ".QBX" counts as the OFX kind although the OFX reader
// does not read it; ".ASO" is read by the OFX reader although the window
// does not count it as the OFX kind. No load reads statements yet, so
// neither difference shows. FileExtensions_test holds both differences
// to exactly these.
inline constexpr std::array<QStringView, 5> kOFXStatement = {u".OFX", u".QFX", u".OFC", u".QBO", u".ASO"};
inline constexpr std::array<QStringView, 3> kMT940Statement = {u".STA", u".940", u".MT940"};
inline constexpr std::array<QStringView, 2> kQIFStatement = {u".QIF", u".QMTF"};

}  // namespace FileExtensions
