#pragma once

#include <QColor>
#include <QStyledItemDelegate>
#include <functional>

namespace vesk {

// How one grid row is drawn.
struct RowLook
{
    bool bold = false;
    bool greyStrikeOut = false;
    QColor background; // invalid: the grid's own
};

// Draws each row of a grid the way the owner's rule says (by the row's visible position).
class RowLookDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using Rule = std::function<RowLook(int row)>;
    RowLookDelegate(Rule rule, QObject *parent) : QStyledItemDelegate(parent), m_rule(rule) {}

    RowLook look(int row) const { return m_rule(row); }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    Rule m_rule;
};

} // namespace vesk
