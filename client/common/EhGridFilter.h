#pragma once

#include "BaseGridFilter.h"

#include <QPointer>

namespace vesk {

class VeskGridEh;

// The grid filter bound to an enhanced grid: its menu lists the grid's visible columns that
// show a field, and the filtered column's title turns red.
class TEhGridFilter : public TBaseGridFilter
{
    Q_OBJECT
public:
    explicit TEhGridFilter(QWidget *parent = nullptr);

    VeskGridEh *dbGrid() const { return m_grid; }
    // Rebuilds the menu and clears the editor.
    void setDBGrid(VeskGridEh *grid); // not owned
    // Chooses the grid column that shows the field, as if its menu entry had been clicked.
    void SetField(const QString &fieldName);

protected:
    QList<Column> filterColumns() const override;
    ClientDataSet *filterDataSet() const override;
    void markColumn(int column, bool marked) override;

private:
    QPointer<VeskGridEh> m_grid;
    QColor m_savedColour; // the marked column's own title colour
};

} // namespace vesk
