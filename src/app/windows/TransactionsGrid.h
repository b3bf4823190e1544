// The models behind the transactions grid and the source view, and the
// grid's header with the check box that selects or clears every line.
#pragma once

#include "app/ShownText.h"
#include "app/SourceLines.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStringList>
#include <functional>
#include <vector>

class QTableView;
class TConverter;
class TParsedTransaction;

// Rows are the converter's transactions (row r shows transaction r); the
// cell texts come from the grid view model through the functions below,
// so the grid stores no text. The row count changes only in Refresh, so a
// load that is still appending transactions never shows half-made rows.
// A cell longer than kShownTextChars characters is shown cut (ShownText),
// so that no view lays out megabytes to draw a cell; its whole text stays
// the cell's edit text, what Ctrl+C copies and what is written.
class TTransactionsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TTransactionsModel(TConverter& converter, QObject* parent = nullptr);

    // Shows the lines in `grid`: its model, the editors of its cells (a
    // cell shown cut opens none) and Ctrl+C, which copies the whole text of
    // the current cell.
    void ShowIn(QTableView* grid);

    // Captions of the columns and the column of the row numbers (which
    // carries the selection check box).
    void SetColumns(const QStringList& captions, int rowColumn, const std::vector<bool>& editable,
                    const std::vector<bool>& trailing);
    const QStringList& Columns() const { return FColumns; }
    int RowColumn() const { return FRowColumn; }
    bool IsEditable(int column) const;
    // Re-reads the number of transactions and redraws every cell.
    void Refresh();
    // The transaction of a grid row; nullptr outside the list.
    TParsedTransaction* Transaction(int row) const;
    // The text a cell shows: its text, a long one cut.
    QString Shown(TParsedTransaction* T, int column) const;
    // Whether the cell at `index` may open an editor. A cell shown cut
    // does not: an editor would lay out its whole text, and one holding
    // only what is shown would write back a cut text. EditRefused says so,
    // and the text stays as it is.
    bool TakesEditor(const QModelIndex& index);

    std::function<QString(TParsedTransaction* T, int column)> CellText;
    // Writes an edited text back; false, with the message to show, when the
    // text does not read and the cell keeps its value.
    std::function<bool(TParsedTransaction* T, int column, const QString& text, QString& message)> SetCellText;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // A cell was edited or a line's check box changed through the grid.
    void Edited();
    // An edited text did not read and the cell kept its value, or a cell
    // too long to edit in the grid opened no editor: the message says so.
    void EditRefused(const QString& message);

private:
    TConverter& FConverter;
    QStringList FColumns;
    std::vector<bool> FEditable;
    std::vector<bool> FTrailing;
    int FRowColumn = 0;
    int FRows = 0;
};

// A horizontal header that draws a check box in its first section. A
// click on the box toggles it (Toggled); a click elsewhere on a section is
// an ordinary section click (sorting).
class TCheckHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TCheckHeader(QWidget* parent = nullptr);
    bool Checked() const { return FChecked; }
    void SetChecked(bool checked);
    // The check box's rectangle in the header's coordinates.
    QRect CheckRect() const;

signals:
    void Toggled(bool checked);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRect CheckRectIn(const QRect& section) const;
    bool FChecked = true;
    bool FPressedOnBox = false;
};

// The lines of the current source, one per row, followed by more lines
// (the beginning of statement files). The source shares the converter's
// data; a line is decoded when it is shown, a long one only as far as it
// is shown: its first kShownChars characters, then how many follow.
class TSourceModel : public QAbstractListModel {
    Q_OBJECT
public:
    // A line longer than this is shown cut (a journal line is far shorter).
    static constexpr qsizetype kShownChars = kShownTextChars;

    using QAbstractListModel::QAbstractListModel;
    void SetLines(const TSourceLines& source, const QStringList& more = QStringList());
    // True when the view shows exactly these (the source by its data).
    bool Shows(const TSourceLines& source, const QStringList& more) const;
    qsizetype LineCount() const { return FSource.Count() + FMore.size(); }
    // Line i of the view; empty past the end.
    QString Line(qsizetype i) const;
    // Every line of the view.
    QStringList Lines() const;
    // What row i shows: line i, or the beginning of a long line and how
    // many characters follow it.
    QString Shown(qsizetype i) const;
    // The line with the most columns (TSourceLines::Columns): in a
    // fixed-pitch font the widest shown but for tabs and characters
    // wider than a column; -1 when there is none.
    qsizetype WidestLine() const;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    TSourceLines FSource;
    QStringList FMore;
};
