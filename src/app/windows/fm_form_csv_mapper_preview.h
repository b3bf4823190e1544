// The rows of the mapping window's preview: the source table's header and
// the fields of every row read so far, shown by the window's grid.
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <vector>

// The preview rows: a header and the fields of every row read so far.
class TMapperPreviewModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetHeader(const QStringList& header)
    {
        beginResetModel();
        FHeader = header;
        FRows.clear();
        endResetModel();
    }
    void Append(QList<QStringList>& rows)
    {
        if (rows.isEmpty())
            return;
        beginInsertRows({}, int(FRows.size()), int(FRows.size() + rows.size() - 1));
        for (QStringList& r : rows)
            FRows.push_back(std::move(r));
        endInsertRows();
    }
    const QStringList& Row(int i) const { return FRows[size_t(i)]; }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(FRows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(FHeader.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const QStringList& r = FRows[size_t(index.row())];
        return index.column() < r.size() ? r.at(index.column()) : QString();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section < FHeader.size())
            return FHeader.at(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    QStringList FHeader;
    std::vector<QStringList> FRows;
};
