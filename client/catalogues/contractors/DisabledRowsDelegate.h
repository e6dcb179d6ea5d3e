#pragma once

#include <QStyledItemDelegate>

namespace vesk {

class ClientDataSet;

// Draws blocked rows (field Disabled) grey and struck through and, when asked, rows whose
// ID_Main is Null (objects kept in this business) in bold.
class DisabledRowsDelegate : public QStyledItemDelegate
{
public:
    DisabledRowsDelegate(ClientDataSet *rows, bool boldOwnRows, QObject *parent);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    ClientDataSet *m_rows; // not owned
    bool m_boldOwnRows;
};

} // namespace vesk
