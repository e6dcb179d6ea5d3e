#pragma once

#include <QString>

class QTableWidget;

// Save and restore of grid layouts in the settings store (widths, order, visibility and the
// sort order of the grid's dataset). Restoring never fails loudly: what cannot be read stays
// as designed.
namespace vesk {

class VeskGrid;
class VeskGridEh;

// "Column_" + field name = width; the dataset's index definitions.
void SaveGridLayout(VeskGrid *grid, const QString &key);
void RestoreGridLayout(VeskGrid *grid, const QString &key);
// "Column_", "VisibleColumn_", "IndexColumn_" + title caption; the index definitions.
// The key gets the host suffix of GridEhLayoutKey().
void SaveGridEhLayout(VeskGridEh *grid, const QString &key);
void RestoreGridEhLayout(VeskGridEh *grid, const QString &key);
// "Column_" + column number = width.
void SaveStringGridLayout(QTableWidget *grid, const QString &key);
void RestoreStringGridLayout(QTableWidget *grid, const QString &key);

} // namespace vesk
