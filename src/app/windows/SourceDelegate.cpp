/*
 * Gives every line of the source list one shared width and paints each line as the stock delegate
 * does. sizeHint works out the width once per model reset from the model's widest line. paint
 * measures each drawn line, and when one is wider it queues one sizeHintChanged so that the view
 * lays out again.
 */
#include "app/windows/SourceDelegate.h"

#include "app/windows/TransactionsGrid.h"

#include <QApplication>
#include <QStyle>

#include <algorithm>

TSourceDelegate::TSourceDelegate(TSourceModel* model, QObject* parent) : QStyledItemDelegate(parent), FModel(model)
{
    // New lines mean a new widest line, so the next sizeHint works the width out again.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { FWidth = -1; });
}

QSize TSourceDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (FWidth < 0) {
        FWidth = 0;
        const qsizetype widest = FModel->WidestLine();
        // When the asked row is itself the widest, its own size just below covers it, so it is not
        // measured twice.
        if (widest >= 0 && widest != index.row())
            FWidth = QStyledItemDelegate::sizeHint(option, FModel->index(int(widest))).width();
    }
    FWidth = std::max(FWidth, size.width());
    size.setWidth(FWidth);
    return size;
}

void TSourceDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // As QStyledItemDelegate paints, with the text fetched once for both
    // the measure and the paint.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    if (FWidth >= 0) {
        const int width = style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), widget).width();
        if (width > FWidth) {
            FWidth = width;
            // Several wider lines in one paint queue a single relayout, which runs after the paint
            // rather than inside it.
            if (!FWidening) {
                FWidening = true;
                auto* self = const_cast<TSourceDelegate*>(this);
                QMetaObject::invokeMethod(
                    self,
                    [self] {
                        self->FWidening = false;
                        emit self->sizeHintChanged(QModelIndex());
                    },
                    Qt::QueuedConnection);
            }
        }
    }
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}
