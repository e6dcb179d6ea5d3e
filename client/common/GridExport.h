#pragma once

#include "GridSheet.h"

#include <QString>
#include <functional>

class QTreeWidgetItem;
class QWidget;

// The "export to Excel" of the four kinds of grid: each reads what the grid shows into a
// GridSheet, writes it as a new workbook and hands it to the spreadsheet program.
namespace vesk {

class VeskGrid;
class VeskGridEh;
class VeskStringGrid;
class VeskTreeList;

// Each writes the workbook (the sheet named after the title, else the window's caption) and
// opens it, or tells where it is when no spreadsheet program is there. An empty or blank title
// means no title row. Errors are VeskError "Произошла ошибка при выгрузке данных в Excel" followed
// by the cause on the next line.
void ExportGridEhToExcel(VeskGridEh *grid, const QString &title);
// Ends without a message on an error.
void ExportGridToExcel(VeskGrid *grid, const QString &title);
// Every node, or with onlyBranch and a node only that node and its descendants.
void ExportTreeListToExcel(VeskTreeList *tree, const QString &title, QTreeWidgetItem *node,
                           bool onlyBranch);
// Number-like cells are written as numbers rounded through numberFormat ("0.##").
void ExportStringGridToExcel(VeskStringGrid *grid, const QString &title,
                             const QString &numberFormat);

// Writes a sheet a window laid out itself and hands it to the user like the grid exports,
// with the same errors.
void ExportSheetToExcel(QWidget *owner, const sheet::GridSheet &sheet);

// Told the step text, position and count while a sheet is read from a large grid.
using ExportProgress = std::function<void(const QString &text, int position, int count)>;

// What the exporters write, read from the widgets: visible columns in display order, every
// row of the dataset (not only the rows on screen).
sheet::GridSheet sheetOfGridEh(const VeskGridEh &grid, const QString &title,
                               const ExportProgress &progress = {});
sheet::GridSheet sheetOfGrid(const VeskGrid &grid, const QString &title);
sheet::GridSheet sheetOfTreeList(const VeskTreeList &tree, const QString &title,
                                 const QTreeWidgetItem *branch,
                                 const ExportProgress &progress = {});
sheet::GridSheet sheetOfStringGrid(const VeskStringGrid &grid, const QString &title,
                                   const QString &numberFormat,
                                   const ExportProgress &progress = {});

} // namespace vesk
