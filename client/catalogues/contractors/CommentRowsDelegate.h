#pragma once

#include <QStyledItemDelegate>

namespace vesk {

class ClientDataSet;
class VeskGrid;

// Draws the comments grid: the record number column shows each row's number, and rows that
// are not selected are red for negative and green for positive comments.
class CommentRowsDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // The column of the record number; it shows no field.
    static const QString RecordNumberColumn;

    CommentRowsDelegate(ClientDataSet *rows, VeskGrid *grid);

    // What the cell shows.
    QString cellText(const QModelIndex &index) const;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    bool isNumberColumn(const QModelIndex &index) const;

    ClientDataSet *m_rows; // not owned
    VeskGrid *m_grid;      // the parent
};

} // namespace vesk
