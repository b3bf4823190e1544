// Writer of .xlsx workbooks through libxlsxwriter, and the choice of the
// writer by file extension. libxlsxwriter writes into a private temporary
// folder; the finished file is then copied into place through the atomic
// file writer, so a failure never leaves a half-written workbook behind.
#include "formats/workbook/WorkbookWriter.h"

#include "model/rtl.h"

#include <QFile>
#include <QTemporaryDir>
#include <xlsxwriter.h>

namespace workbook {

namespace {

// A text cell longer than this is refused before it is written, and the error names the cell, its
// length and this limit.
constexpr int kMaxCellChars = 32767;

QString CannotWrite(const QString& fileName, const QString& reason)
{
    return QStringLiteral("Cannot write file \"%1\": %2").arg(fileName, reason);
}

// Builds the workbook at `path` in constant-memory mode, with zip64 and with its scratch files in
// `tempDir`. Rows are pulled from `rows` one at a time until it returns false. Format 0 gets no
// lxw_format, so a number cell with format 0 or an index outside `formats` is written without one.
bool WriteXlsxFile(const QString& path, const QString& sheetName, const TSheetFormats& formats,
                   const TSheetRowSource& rows, const QString& tempDir, QString& error)
{
    // These bytes live until the function returns, which is after workbook_close, because
    // options.tmpdir points into them.
    const QByteArray tmp = tempDir.toLocal8Bit();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmp.constData());
    options.use_zip64 = LXW_TRUE;
    const QByteArray localPath = path.toLocal8Bit();
    lxw_workbook* wb = workbook_new_opt(localPath.constData(), &options);
    if (!wb) {
        error = QStringLiteral("the workbook could not be started");
        return false;
    }
    // An empty name becomes "Sheet1"; a longer name is cut to 31 characters, the most a sheet name
    // may hold.
    const QByteArray name = (sheetName.isEmpty() ? QStringLiteral("Sheet1") : sheetName.left(31)).toUtf8();
    lxw_worksheet* ws = workbook_add_worksheet(wb, name.constData());
    // `fmt` has the same indexes as `formats`. Entry 0 stays null, which stands for the default
    // format.
    std::vector<lxw_format*> fmt(size_t(formats.size()), nullptr);
    for (int f = 1; f < formats.size(); ++f) {
        fmt[size_t(f)] = workbook_add_format(wb);
        format_set_num_format(fmt[size_t(f)], formats.at(f).toUtf8().constData());
    }
    std::vector<TSheetCell> row;
    bool ok = ws != nullptr;
    for (int r = 0; ok; ++r) {
        // The source appends to `row`, so each row starts empty.
        row.clear();
        if (!rows(row))
            break;
        // The limits are checked on the row just read. A source that gives row kXlsxMaxRows
        // (0-based) therefore fails, even though that row is never written.
        if (r >= kXlsxMaxRows || int(row.size()) > kXlsxMaxColumns) {
            error = r >= kXlsxMaxRows
                        ? QStringLiteral("the sheet has more than %1 rows").arg(kXlsxMaxRows)
                        : QStringLiteral("row %1 has more than %2 columns").arg(r + 1).arg(kXlsxMaxColumns);
            ok = false;
            break;
        }
        // The `ok` test ends the row at the first failing cell. The `break` after the length error
        // leaves only the switch, not this loop.
        for (int c = 0; c < int(row.size()) && ok; ++c) {
            const TSheetCell& cell = row[size_t(c)];
            lxw_error e = LXW_NO_ERROR;
            switch (cell.kind) {
            case TSheetCell::Kind::Empty:
                break;
            case TSheetCell::Kind::Text:
                if (cell.text.size() > kMaxCellChars) {
                    error = QStringLiteral("cell %1 holds %2 characters; a cell holds at most %3")
                                .arg(SheetCellName(r, c))
                                .arg(cell.text.size())
                                .arg(kMaxCellChars);
                    ok = false;
                    break;
                }
                e = worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), cell.text.toUtf8().constData(), nullptr);
                break;
            case TSheetCell::Kind::Number:
            case TSheetCell::Kind::Date: {
                lxw_format* f = cell.format > 0 && cell.format < formats.size() ? fmt[size_t(cell.format)] : nullptr;
                e = worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), cell.value, f);
                break;
            }
            }
            // `ok &&` keeps the length error from being replaced.
            if (ok && e != LXW_NO_ERROR) {
                error = QStringLiteral("cell %1: %2").arg(SheetCellName(r, c), QString::fromUtf8(lxw_strerror(e)));
                ok = false;
            }
        }
    }
    // The workbook is closed (and freed) also after a failure; only a
    // completed sheet counts.
    const lxw_error closed = workbook_close(wb);
    // A close error is reported only when nothing failed before it, so the first error wins.
    if (ok && closed != LXW_NO_ERROR) {
        error = QString::fromUtf8(lxw_strerror(closed));
        ok = false;
    }
    // Covers the failures that set no message, such as a null worksheet.
    if (!ok && error.isEmpty())
        error = QStringLiteral("the sheet could not be added");
    return ok;
}

// Copies a finished file into place through the atomic writer.
bool CopyIntoPlace(const QString& from, const QString& to, QString& error)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        error = CannotWrite(to, in.errorString());
        return false;
    }
    rtl::AtomicFileWriter out;
    if (!out.Open(to, error))
        return false;
    QByteArray chunk;
    // An empty read means either end of file or a read error; the check below tells the two apart.
    while (!(chunk = in.read(1 << 20)).isEmpty())
        if (!out.Write(chunk.constData(), size_t(chunk.size()), error))
            return false;
    if (in.error() != QFileDevice::NoError) {
        error = CannotWrite(to, in.errorString());
        return false;
    }
    // The target is replaced only here, once every chunk has been written.
    return out.Commit(error);
}

}  // namespace

bool WriteWorkbookFile(const QString& fileName, const QString& sheetName, const TSheetFormats& formats,
                       const TSheetRowSource& rows, QString& error)
{
    // The extension is upper-cased, so ".xlsx" and ".XLSX" are treated alike.
    const QString ext = rtl::ExtractFileExt(fileName).toUpper();
    // A .xls workbook is built in memory and then written in one atomic step.
    if (ext == QLatin1String(".XLS")) {
        QByteArray bytes;
        QString reason;
        if (!WriteXlsBytes(sheetName, formats, rows, bytes, reason)) {
            error = CannotWrite(fileName, reason);
            return false;
        }
        return rtl::WriteFileAtomically(fileName, bytes, error);
    }
    // A .xlsm name gets the same workbook as a .xlsx name.
    if (ext != QLatin1String(".XLSX") && ext != QLatin1String(".XLSM")) {
        error = CannotWrite(fileName, QStringLiteral("the extension names no workbook kind (.xls, .xlsx)"));
        return false;
    }
    // The temporary folder and book.xlsx are removed when `dir` goes out of scope, after the copy.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        error = CannotWrite(fileName, QStringLiteral("no temporary folder: %1").arg(dir.errorString()));
        return false;
    }
    const QString tmp = dir.filePath(QStringLiteral("book.xlsx"));
    QString reason;
    // The folder also serves as libxlsxwriter's scratch folder.
    if (!WriteXlsxFile(tmp, sheetName, formats, rows, dir.path(), reason)) {
        error = CannotWrite(fileName, reason);
        return false;
    }
    return CopyIntoPlace(tmp, fileName, error);
}

}  // namespace workbook
