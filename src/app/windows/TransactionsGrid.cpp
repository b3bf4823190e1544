/*
 * Shows the converter's parsed transactions as a table model with one row per transaction.
 * Captions, the check-box column and the editable and right-aligned flags come from SetColumns,
 * and cell texts come from the CellText and SetCellText functions. The row count is taken from the
 * converter only in SetColumns and Refresh, so Refresh has to follow any change to the
 * transactions. ShowIn adds a delegate that opens no editor for an over-long cell, and a Copy
 * action. TCheckHeader draws a check box in header section 0 and reports clicks on it as Toggled.
 * TSourceModel lists a source's lines followed by extra lines, each shortened for display.
 */
#include "app/windows/TransactionsGrid.h"

#include "app/Converter.h"
#include "app/UIServices.h"
#include "model/ParsedTransaction.h"
#include "model/rtl.h"

#include <QAction>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTableView>

namespace {

// The grid's editors: a cell too long to edit in the grid opens none.
class TCellDelegate : public QStyledItemDelegate {
public:
    TCellDelegate(TTransactionsModel& model, QObject* parent) : QStyledItemDelegate(parent), FModel(model) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        // Returning no editor leaves the cell as it is; TakesEditor has already given the reason
        // through EditRefused.
        if (!FModel.TakesEditor(index))
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

private:
    TTransactionsModel& FModel;
};

}  // namespace

TTransactionsModel::TTransactionsModel(TConverter& converter, QObject* parent)
    : QAbstractTableModel(parent), FConverter(converter)
{
}

void TTransactionsModel::ShowIn(QTableView* grid)
{
    grid->setModel(this);
    // The grid is the parent of the delegate and the action, so both are deleted with it.
    grid->setItemDelegate(new TCellDelegate(*this, grid));
    auto* copy = new QAction(QStringLiteral("Copy"), grid);
    copy->setObjectName(QStringLiteral("acCopyCell"));
    copy->setShortcut(QKeySequence::Copy);
    // Widget context: the platform's Copy keys copy a cell only while the grid has focus, leaving
    // them free for other widgets.
    copy->setShortcutContext(Qt::WidgetShortcut);
    grid->addAction(copy);
    connect(copy, &QAction::triggered, grid, [grid] {
        const QModelIndex i = grid->currentIndex();
        if (i.isValid())
            UIServices().SetClipboardText(i.data(Qt::EditRole).toString());
    });
}

void TTransactionsModel::SetColumns(const QStringList& captions, int rowColumn,
                                    const std::vector<bool>& editable, const std::vector<bool>& trailing)
{
    beginResetModel();
    FColumns = captions;
    FRowColumn = rowColumn;
    FEditable = editable;
    FTrailing = trailing;
    // The count is cached here and in Refresh; between those calls the model never asks the
    // converter again.
    FRows = FConverter.transactions.Count();
    endResetModel();
}

bool TTransactionsModel::IsEditable(int column) const
{
    // Columns past the end of the flags are read-only; with three flags, column 3 cannot be
    // edited.
    return column >= 0 && size_t(column) < FEditable.size() && FEditable[size_t(column)];
}

void TTransactionsModel::Refresh()
{
    const int rows = FConverter.transactions.Count();
    // A changed count needs a reset because rows came or went. The same count only repaints every
    // cell, which keeps the current cell and the selection that a reset would drop.
    if (rows != FRows) {
        beginResetModel();
        FRows = rows;
        endResetModel();
    } else if (FRows > 0 && !FColumns.isEmpty()) {
        // With no rows or no columns there is no cell to name, so nothing is emitted.
        emit dataChanged(index(0, 0), index(FRows - 1, int(FColumns.size()) - 1));
    }
}

TParsedTransaction* TTransactionsModel::Transaction(int row) const
{
    // Gives nullptr outside the cached count; data, setData and flags all treat that as a cell
    // with nothing in it.
    if (row < 0 || row >= FRows)
        return nullptr;
    return FConverter.transactions.Items(row);
}

QString TTransactionsModel::Shown(TParsedTransaction* T, int column) const
{
    if (!T || !CellText)
        return QString();
    const QString text = CellText(T, column);
    // Only the displayed text is shortened; EditRole and Copy still get the full text.
    return text.size() > kShownTextChars ? ShownText(text) : text;
}

bool TTransactionsModel::TakesEditor(const QModelIndex& index)
{
    TParsedTransaction* T = Transaction(index.row());
    // Without a transaction or a text function there is nothing to measure, so the stock editor is
    // allowed.
    if (!T || !CellText)
        return true;
    const qsizetype length = CellText(T, index.column()).size();
    // A text of exactly kShownTextChars characters still gets an editor; one more character and it
    // is refused.
    if (length <= kShownTextChars)
        return true;
    // A column past the captions gives an empty caption in the message.
    const QString caption = index.column() < FColumns.size() ? FColumns.at(index.column()) : QString();
    // The length is grouped in thousands by the #,##0 pattern, so 25000 characters reads as 25,000
    // where the group separator is a comma.
    emit EditRefused(QStringLiteral("Row %1: %2 holds %3 characters, too many to edit in the grid, so it stays "
                                    "as it is.")
                         .arg(QString::number(T->Row()), caption,
                              rtl::FormatFloat(QStringLiteral("#,##0"), double(length))));
    return false;
}

int TTransactionsModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : FRows;
}

int TTransactionsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FColumns.size());
}

QVariant TTransactionsModel::data(const QModelIndex& index, int role) const
{
    // A row outside the cached count gives no data for any role.
    TParsedTransaction* T = Transaction(index.row());
    if (!T)
        return {};
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return Shown(T, c);
    case Qt::EditRole:
        // The full text goes to the editor and the Copy action, unlike the shortened DisplayRole
        // text.
        return CellText ? CellText(T, c) : QString();
    case Qt::CheckStateRole:
        // Only the row column carries a check box, and it mirrors the transaction's Selected
        // state.
        if (c == FRowColumn)
            return T->Selected() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        // Columns flagged in FTrailing align right; a column with no flag aligns left.
        if (c >= 0 && size_t(c) < FTrailing.size() && FTrailing[size_t(c)])
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

bool TTransactionsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // An editor that commits while the lines are being read or converted
    // changes nothing.
    TParsedTransaction* T = FConverter.Busy() ? nullptr : Transaction(index.row());
    if (!T)
        return false;
    const int c = index.column();
    // A toggle emits Edited only when the selection really changes, but it always repaints the box
    // so the view matches the model.
    if (role == Qt::CheckStateRole && c == FRowColumn) {
        const bool selected = value.toInt() == Qt::Checked;
        if (T->Selected() != selected) {
            T->SetSelected(selected);
            emit Edited();
        }
        emit dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }
    // Text edits reach only columns flagged editable, and only when SetCellText is set; it refuses
    // a value by returning false with a message.
    if (role == Qt::EditRole && IsEditable(c) && SetCellText) {
        QString message;
        if (!SetCellText(T, c, value.toString(), message)) {
            // The cell shows its value again.
            emit dataChanged(index, index);
            emit EditRefused(message);
            return false;
        }
        emit Edited();
        // One edit may change other cells of the row (debit and credit).
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
        return true;
    }
    // Any other role, or a column that is not editable, is refused.
    return false;
}

Qt::ItemFlags TTransactionsModel::flags(const QModelIndex& index) const
{
    // A row outside the count is neither enabled nor selectable.
    if (!Transaction(index.row()))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == FRowColumn)
        f |= Qt::ItemIsUserCheckable;
    if (IsEditable(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TTransactionsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical sections and sections past the captions get no text.
    if (orientation != Qt::Horizontal || section < 0 || section >= FColumns.size())
        return {};
    if (role == Qt::DisplayRole)
        return FColumns[section];
    if (role == Qt::TextAlignmentRole)
        return int((section == FRowColumn ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

// ------------------------------------------------------------------ header

TCheckHeader::TCheckHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

void TCheckHeader::SetChecked(bool checked)
{
    if (FChecked == checked)
        return;
    // Setting the box from code emits no Toggled; only a click does, so code that answers Toggled
    // by calling SetChecked starts no loop.
    FChecked = checked;
    viewport()->update();
}

QRect TCheckHeader::CheckRectIn(const QRect& section) const
{
    QStyleOptionButton opt;
    // Only the indicator's size comes from the style. It is placed 4 pixels from the section's
    // left and centred vertically: a 13-pixel box in a 25-pixel header starts 6 pixels down.
    const QRect box = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, this);
    return QRect(section.left() + 4, section.top() + (section.height() - box.height()) / 2, box.width(),
                 box.height());
}

QRect TCheckHeader::CheckRect() const
{
    // The viewport position of logical section 0, so the box follows that section when the header
    // scrolls or its sections move.
    const int x = sectionViewportPosition(0);
    return CheckRectIn(QRect(x, 0, sectionSize(0), height()));
}

void TCheckHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // Save and restore keep the stock paint's painter state from carrying over into the box drawn
    // after it.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (logicalIndex != 0)
        return;
    QStyleOptionButton opt;
    opt.rect = CheckRectIn(rect);
    opt.state = QStyle::State_Enabled | (FChecked ? QStyle::State_On : QStyle::State_Off);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, painter, this);
}

void TCheckHeader::mousePressEvent(QMouseEvent* event)
{
    // A press counts only when the left button lands inside the box of section 0. Such a press is
    // accepted here, so the header does not treat it as a section click.
    FPressedOnBox = event->button() == Qt::LeftButton && logicalIndexAt(event->position().toPoint()) == 0 &&
                    CheckRect().contains(event->position().toPoint());
    if (FPressedOnBox) {
        event->accept();
        return;
    }
    QHeaderView::mousePressEvent(event);
}

void TCheckHeader::mouseReleaseEvent(QMouseEvent* event)
{
    if (FPressedOnBox) {
        FPressedOnBox = false;
        // Like a button, the box toggles only when the release is still inside it; releasing off
        // the box cancels.
        if (CheckRect().contains(event->position().toPoint())) {
            FChecked = !FChecked;
            viewport()->update();
            emit Toggled(FChecked);
        }
        event->accept();
        return;
    }
    // Presses that started off the box keep the header's usual handling.
    QHeaderView::mouseReleaseEvent(event);
}

// ------------------------------------------------------------------ source

void TSourceModel::SetLines(const TSourceLines& source, const QStringList& more)
{
    // The reset tells the view that every line may have changed; the source delegate also forgets
    // its width on it.
    beginResetModel();
    FSource = source;
    FMore = more;
    endResetModel();
}

bool TSourceModel::Shows(const TSourceLines& source, const QStringList& more) const
{
    // Lets a caller skip SetLines, and the reset that comes with it, when these lines are already
    // shown.
    return FSource.SharesWith(source) && FMore == more;
}

QString TSourceModel::Line(qsizetype i) const
{
    if (i < 0 || i >= LineCount())
        return QString();
    // Indexes run through the source lines first, then the extra lines: with 10 source lines,
    // index 10 is FMore's first item.
    return i < FSource.Count() ? FSource.Line(i) : FMore.at(i - FSource.Count());
}

QStringList TSourceModel::Lines() const
{
    return FSource.Lines() + FMore;
}

QString TSourceModel::Shown(qsizetype i) const
{
    if (i < 0 || i >= LineCount())
        return QString();
    const qsizetype more = i - FSource.Count();
    // Only the first kShownChars characters are taken, with a flag telling whether more follow,
    // and ShownHead turns both into the display text.
    const TSourceLines::THead head =
        more < 0 ? FSource.Head(i, kShownChars) : TSourceLines::HeadOf(FMore.at(more), kShownChars);
    return ShownHead(head.Text, head.More);
}

qsizetype TSourceModel::WidestLine() const
{
    TSourceLines::TWidest widest = FSource.Widest();
    for (qsizetype k = 0; k < FMore.size(); ++k) {
        const qsizetype columns = TSourceLines::Columns(FMore.at(k));
        // An extra line replaces the current widest only when it has more columns, so on a tie the
        // earlier line wins.
        if (widest.Line < 0 || columns > widest.Columns)
            widest = {FSource.Count() + k, columns};
    }
    return widest.Line;
}

int TSourceModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(LineCount());
}

QVariant TSourceModel::data(const QModelIndex& index, int role) const
{
    // Only DisplayRole is served, so the view shows each line's shortened text and nothing else.
    if (role != Qt::DisplayRole || index.row() < 0 || index.row() >= LineCount())
        return {};
    return Shown(index.row());
}
