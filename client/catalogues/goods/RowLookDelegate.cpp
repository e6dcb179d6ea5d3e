/*
 * Lets a grid's owner restyle each row through one callback: after the standard style is set up,
 * the row's look makes the font bold, strikes it out in grey or fills the background.
 */
#include "RowLookDelegate.h"

namespace vesk {

void RowLookDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const RowLook row = look(index.row());
    option->font.setBold(row.bold);
    if (row.greyStrikeOut) {
        option->font.setStrikeOut(true);
        option->palette.setColor(QPalette::Text, Qt::gray);
    }
    if (row.background.isValid())
        option->backgroundBrush = row.background;
}

} // namespace vesk
