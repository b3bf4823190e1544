// The mapping window's preview: the source rows read through the row
// reader with the window's mapping, shown in batches while they are read.
#include "app/windows/fm_form_csv_mapper.h"
#include "app/windows/fm_form_csv_mapper_preview.h"

#include "formats/CSVRowReader.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>

#include <algorithm>

void TfmCSVMapper::Timer1Timer()
{
    Timer1->stop();
    if (FClosing)
        return;
    // The preview reads copies: a profile chosen while it runs cannot
    // change the configuration under it, and the reader's clean-up of the
    // lines stays out of the caller's list.
    TTextLines lines(CSVLines);
    const TCSVConfig previewConf = conf;
    ParseCSVRows(
        lines, previewConf, nullptr, [this](const QStringList& Header) { PreviewHeader(Header); },
        [this](uint32_t, const QStringList&, const QStringList& Row, const TCSVConfig&,
               const QString&) { return PreviewRow(Row); },
        [this](int mode, int, TParsedTransaction*) {
            if (mode == 2)
                FinishPreview();
            return true;
        },
        QString(), -1);
}

void TfmCSVMapper::PreviewHeader(const QStringList& Header)
{
    PreviewModel->SetHeader(Header);
    const QFontMetrics fm(grid1->horizontalHeader()->font());
    Widths.assign(size_t(Header.size()), 0);
    SWidths.assign(size_t(Header.size()), 0);
    for (qsizetype i = 0; i < Header.size(); ++i)
        Widths[size_t(i)] = fm.horizontalAdvance(Header.at(i));
}

bool TfmCSVMapper::PreviewRow(const QStringList& Row)
{
    if (FClosing)
        return false;
    CSVRows.append(Row);
    bool justFilled = false;
    if (!collectedvisiblerowcount) {
        const int rowHeight = grid1->verticalHeader()->defaultSectionSize();
        if (qint64(rowHeight) * (PreviewModel->rowCount() + CSVRows.size()) > grid1->height()) {
            collectedvisiblerowcount = true;
            justFilled = true;
        }
    }
    if ((justFilled && !loadedvisiblerowcount) || lasttime.elapsed() >= 300) {
        loadedvisiblerowcount = true;
        lasttime.restart();
        LoadCollectedCSVRows();
        QCoreApplication::processEvents();
    }
    return !FClosing;
}

void TfmCSVMapper::LoadCollectedCSVRows()
{
    if (CSVRows.isEmpty())
        return;
    const int first = PreviewModel->rowCount();
    PreviewModel->Append(CSVRows);
    const QFontMetrics fm(grid1->font());
    const double limit = 0.8 * grid1->width();
    for (int r = first; r < PreviewModel->rowCount(); ++r) {
        const QStringList& row = PreviewModel->Row(r);
        const qsizetype n = std::min<qsizetype>(row.size(), qsizetype(Widths.size()));
        for (qsizetype i = 0; i < n; ++i) {
            const QString& text = row.at(i);
            // Only a text longer than the longest so far can widen its
            // column, so most cells are never measured.
            if (text.isEmpty() || text.size() <= SWidths[size_t(i)])
                continue;
            const int w = fm.horizontalAdvance(text) + 20;
            if (w > Widths[size_t(i)] && w < limit) {
                Widths[size_t(i)] = w;
                SWidths[size_t(i)] = int(text.size());
            }
        }
    }
    CSVRows.clear();
}

void TfmCSVMapper::FinishPreview()
{
    setWindowTitle(fCaption);
    LoadCollectedCSVRows();
    for (int i = 0; i < int(Widths.size()); ++i)
        if (Widths[size_t(i)] > grid1->columnWidth(i))
            grid1->setColumnWidth(i, Widths[size_t(i)]);
    FPreviewFinished = true;
}
