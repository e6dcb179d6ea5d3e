#pragma once

#include "DataPacket.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

// What a window hands over to export its grid as a new workbook: the visible columns in
// display order, the rows as the grid shows them, and the few grid properties the export
// uses. Holds no widgets, so the writer can be tested and run anywhere.
namespace vesk::sheet {

// The four kinds of grid export differ in how they lay out headers and convert values.
enum class GridKind { Enhanced, Plain, TreeList, StringGrid };

struct GridColumn
{
    QString title; // "Сумма|Цена": one header line per part
    FieldType type = FieldType::String;
    QString fieldName;     // "worksum" keeps eight decimals
    QString displayFormat; // plain grid: rounding of floats ("0.##" when empty)
    bool verticalTitle = false;
    bool masked = false;             // tree list: a number column shown with a mask
    std::optional<double> footerSum; // the column's footer sums its values: the footer's value
    QColor headerColour;             // tree list header
};

struct GridCell
{
    QVariant value; // typed as the column's field type; invalid for an empty cell
    QString text;   // what the grid displays
    bool bold = false;
    int rowSpan = 1; // string grid spans
    int columnSpan = 1;
};

struct GridRow
{
    QList<GridCell> cells; // one per column
    int level = 0;         // tree list: 0 for a node without a parent
    double height = 0;     // string grid: row height in points, 0 for the default
};

struct GridBand
{
    QString caption;
    int columnCount = 1;
    QColor colour;
};

struct GridSheet
{
    GridKind kind = GridKind::Enhanced;
    QString title;     // empty: no title row
    QString sheetName; // what the sheet holds; cut and cleaned to a name the format allows
    QList<GridColumn> columns;
    QList<GridBand> bands; // tree list bands, left to right; empty when not shown
    QList<GridRow> rows;
    bool totalsRow = false;                        // the grid shows exactly one footer row
    QString numberFormat = QStringLiteral("0.##"); // string grid rounding
};

} // namespace vesk::sheet
