/*
 * Adjusts each cell's style from its row's fields in the dataset, which are looked up by name on
 * every paint.
 */
#include "DisabledRowsDelegate.h"

#include "ClientDataSet.h"

namespace vesk {

DisabledRowsDelegate::DisabledRowsDelegate(ClientDataSet *rows, bool boldOwnRows, QObject *parent)
    : QStyledItemDelegate(parent), m_rows(rows), m_boldOwnRows(boldOwnRows)
{}

void DisabledRowsDelegate::initStyleOption(QStyleOptionViewItem *option,
                                           const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Without a Disabled field, no row is struck out.
    if (const Field *disabled = m_rows->findField(QStringLiteral("Disabled"));
        disabled && m_rows->valueAt(index.row(), disabled->index()).toBool()) {
        option->font.setStrikeOut(true);
        option->palette.setColor(QPalette::Text, Qt::gray);
    }
    if (!m_boldOwnRows)
        return;
    // Bold applies only when the delegate was built with boldOwnRows and the row's ID_Main is
    // Null.
    if (const Field *main = m_rows->findField(QStringLiteral("ID_Main"));
        main && m_rows->valueAt(index.row(), main->index()).isNull()) {
        option->font.setBold(true);
    }
}

} // namespace vesk
