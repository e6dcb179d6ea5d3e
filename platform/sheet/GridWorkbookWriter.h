#pragma once

#include "GridSheet.h"

#include <QString>

// Writes a grid as a new formatted workbook: title, multi-line merged headers, the data with
// values converted as the grid exports demand, totals and column widths.
namespace vesk::sheet {

class GridWorkbookWriter
{
public:
    // Throws VeskError when the file cannot be written or the grid does not fit a sheet.
    static void write(const GridSheet &grid, const QString &path);

    // The value a data cell receives: a double, a QDateTime, a text, or invalid for nothing.
    static QVariant exportValue(const GridSheet &grid, int column, const GridCell &cell);
};

} // namespace vesk::sheet
