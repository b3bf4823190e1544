// Draws the lines of the Source view and sizes them. The view gives every
// line the size of one (so that a source of millions of lines costs no
// layout); this makes that size as wide as the widest line shown, so that
// every line can be scrolled to its end instead of being cut with "…". A
// long line is still shown only as far as the model shows it.
#pragma once

#include <QStyledItemDelegate>

class TSourceModel;

class TSourceDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TSourceDelegate(TSourceModel* model, QObject* parent = nullptr);

    // The size of the item, as wide as the widest line: at first the line
    // with the most columns (TSourceModel::WidestLine, which reads no other
    // line), then any line drawn wider still (one whose tabs or characters
    // take more room than their columns tell).
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The width given to every item; -1 until the view asks for it after
    // the lines changed.
    int Width() const { return FWidth; }

private:
    TSourceModel* FModel;
    mutable int FWidth = -1;
    // A wider line was drawn: the view lays its items out again once the
    // paint is over.
    mutable bool FWidening = false;
};
