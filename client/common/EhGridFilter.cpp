/*
 * Binds the base grid filter to a VeskGridEh. It supplies the columns to offer, in the header's
 * visual order and skipping hidden columns and columns whose field the data set lacks. It also
 * supplies the data set to filter and marks the filtered column by painting its title red. The
 * grid is held through QPointer, so a deleted grid reads as null.
 */
#include "EhGridFilter.h"

#include "ClientDataSet.h"
#include "VeskGridEh.h"

#include <QHeaderView>

namespace vesk {

TEhGridFilter::TEhGridFilter(QWidget *parent) : TBaseGridFilter(parent) {}

void TEhGridFilter::setDBGrid(VeskGridEh *grid)
{
    // Connections from the old data set are dropped before switching, so a reset of a data set no
    // longer shown leaves this filter alone. Only the data set present at this call gets
    // connected.
    if (m_grid && m_grid->dataSet())
        disconnect(m_grid->dataSet(), nullptr, this, nullptr);
    m_grid = grid;
    if (m_grid && m_grid->dataSet()) {
        connect(m_grid->dataSet(), &ClientDataSet::reset, this, &TEhGridFilter::followColumns);
    }
    rebuild();
}

void TEhGridFilter::SetField(const QString &fieldName)
{
    if (!m_grid || !m_grid->dataModel())
        return;
    // Columns are refreshed first, so a column added since the last reset can be found.
    followColumns();
    const int column = m_grid->dataModel()->columnOfField(fieldName);
    // A negative column means no grid column shows the field, and nothing is chosen.
    if (column >= 0)
        chooseColumn(column);
}

QList<TBaseGridFilter::Column> TEhGridFilter::filterColumns() const
{
    QList<Column> columns;
    ClientDataSet *data = filterDataSet();
    if (!data)
        return columns;
    const QHeaderView *header = m_grid->horizontalHeader();
    // Walking visual positions makes the menu follow the on-screen order after the user moves
    // columns; logicalIndex maps each position back to the model column.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (m_grid->isColumnHidden(column))
            continue;
        const Field *field = data->findField(m_grid->columnFieldName(column));
        if (!field)
            continue;
        columns << Column{column, m_grid->titleCaption(column), field->fieldName(),
                          field->dataType()};
    }
    return columns;
}

ClientDataSet *TEhGridFilter::filterDataSet() const
{
    return m_grid ? m_grid->dataSet() : nullptr;
}

void TEhGridFilter::markColumn(int column, bool marked)
{
    if (!m_grid)
        return;
    if (marked) {
        const QColor current = m_grid->titleColor(column);
        // The colour is saved only when it is not already red, so marking a marked column again
        // does not record red as its own colour.
        if (current != QColor(Qt::red))
            m_savedColour = current;
        m_grid->setTitleColor(column, Qt::red);
    } else {
        // Unmarking without an earlier mark applies an invalid QColor.
        m_grid->setTitleColor(column, m_savedColour);
        m_savedColour = QColor();
    }
}

} // namespace vesk
