#pragma once

#include <QTableWidget>

namespace vesk {

// The string grid: a table of texts filled cell by cell by its window (no dataset behind it).
class VeskStringGrid : public QTableWidget
{
    Q_OBJECT
public:
    explicit VeskStringGrid(QWidget *parent = nullptr);

    // The text of a cell (column first, as the windows address it); empty for a missing cell.
    QString cell(int column, int row) const;
    // Sets a cell, growing the grid when the cell lies outside it.
    void setCell(int column, int row, const QString &text);
};

} // namespace vesk
