/*
 * Saves grid layouts to a settings key and puts them back. Plain grids keep widths by field name.
 * Enhanced grids keep width, visibility and display position by title caption, under a key that
 * may get a host suffix. String grids keep widths by column number. The first two kinds also store
 * the dataset's index definitions as numbered entries, which a restore reads back to set the
 * current index; restores open the key without creating it and swallow exceptions.
 */
#include "GridLayout.h"

#include "ClientDataSet.h"
#include "DataSetTools.h"
#include "GridHeaderView.h"
#include "LayoutPersistence.h"
#include "RegistryKey.h"
#include "VeskGridEh.h"

#include <QTableWidget>

namespace vesk {

namespace {

// Value names are these prefixes followed by a field name, a caption, a column number or an index
// number.
const QString kColumn = QStringLiteral("Column_");
const QString kVisible = QStringLiteral("VisibleColumn_");
const QString kIndexColumn = QStringLiteral("IndexColumn_");
const QString kIndexFields = QStringLiteral("IndexDefs_Fields");
const QString kIndexDesc = QStringLiteral("IndexDefs_Descending");

void saveIndexDefs(const ClientDataSet *dataSet, RegistryKey &reg)
{
    if (!dataSet)
        return;
    const QList<ClientDataSet::IndexDef> &defs = dataSet->indexDefs();
    for (int n = 0; n < defs.size(); ++n) {
        // Entry n holds the index's fields joined with ';' and its descending flag.
        reg.writeString(kIndexFields + QString::number(n), defs[n].fields.join(u';'));
        reg.writeBool(kIndexDesc + QString::number(n), defs[n].descending);
    }
}

void restoreIndexDefs(ClientDataSet *dataSet, const RegistryKey &reg)
{
    if (!dataSet)
        return;
    // Reads entries 0, 1, 2 and on until the first missing number.
    for (int n = 0; reg.valueExists(kIndexFields + QString::number(n)); ++n) {
        const QString fieldName = reg.readString(kIndexFields + QString::number(n));
        const QString descName = kIndexDesc + QString::number(n);
        // A missing descending flag means ascending.
        const bool descending = reg.valueExists(descName) && reg.readBool(descName);
        const Field *field = dataSet->findField(fieldName);
        // Names the dataset does not know and calculated fields are skipped.
        if (!field || field->isCalculated())
            continue;
        // Each usable entry replaces the index definitions and becomes the current index "ix" +
        // field name, so with several entries the last usable one is the one that stays.
        dataSet->clearIndexDefs();
        const QString indexName = QStringLiteral("ix") + field->fieldName();
        dataSet->addIndex(indexName, field->fieldName(), descending, true);
        dataSet->setIndexName(indexName);
    }
}

} // namespace

void SaveGridLayout(VeskGrid *grid, const QString &key)
{
    auto reg = RegistryKey::open(key, true);
    // A grid without a model saves no widths, only the index definitions.
    const int columns = grid->model() ? grid->model()->columnCount() : 0;
    // Keyed by field name, so a width follows its field when the columns are reordered.
    for (int column = 0; column < columns; ++column)
        reg->writeInteger(kColumn + grid->columnFieldName(column), grid->columnWidth(column));
    saveIndexDefs(grid->dataSet(), *reg);
}

void RestoreGridLayout(VeskGrid *grid, const QString &key)
{
    try {
        // Opened without creating: a missing key leaves the grid untouched.
        auto reg = RegistryKey::open(key, false);
        if (!reg)
            return;
        const int columns = grid->model() ? grid->model()->columnCount() : 0;
        for (int column = 0; column < columns; ++column) {
            const QString name = kColumn + grid->columnFieldName(column);
            if (reg->valueExists(name))
                grid->setColumnWidth(column, reg->readInteger(name));
        }
        restoreIndexDefs(grid->dataSet(), *reg);
    } catch (...) {
    }
}

void SaveGridEhLayout(VeskGridEh *grid, const QString &key)
{
    auto reg = RegistryKey::open(GridEhLayoutKey(key), true);
    QHeaderView *header = grid->horizontalHeader();
    // Walks the display order, so the position stored for each caption is its visual index.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        const QString caption = grid->titleCaption(column);
        reg->writeInteger(kColumn + caption, header->sectionSize(column));
        reg->writeBool(kVisible + caption, !header->isSectionHidden(column));
        reg->writeInteger(kIndexColumn + caption, visual);
    }
    saveIndexDefs(grid->dataSet(), *reg);
}

void RestoreGridEhLayout(VeskGridEh *grid, const QString &key)
{
    // Frozen columns are released while sections are resized, hidden and moved, and are set back
    // afterwards, also when reading failed.
    const int frozen = grid->frozenCols();
    grid->setFrozenCols(0);
    // The grid's signals are held back for the whole restore and then put back to their earlier
    // state.
    const bool signalsWereBlocked = grid->blockSignals(true);
    try {
        auto reg = RegistryKey::open(GridEhLayoutKey(key), false);
        if (reg) {
            QHeaderView *header = grid->horizontalHeader();
            const int columns = header->count();
            // slots[p] is the logical column stored for display position p, or -1 where none was
            // stored. Out-of-range positions are dropped, and when two captions share a position
            // the later one in the current order wins.
            QList<int> slots(columns, -1);
            for (int visual = 0; visual < columns; ++visual) {
                const int column = header->logicalIndex(visual);
                const QString caption = grid->titleCaption(column);
                if (reg->valueExists(kColumn + caption))
                    header->resizeSection(column, reg->readInteger(kColumn + caption));
                if (reg->valueExists(kIndexColumn + caption)) {
                    const int slot = reg->readInteger(kIndexColumn + caption);
                    if (slot >= 0 && slot < columns)
                        slots[slot] = column;
                }
                if (reg->valueExists(kVisible + caption))
                    header->setSectionHidden(column, !reg->readBool(kVisible + caption));
            }
            // Placing the columns from left to right moves each into its slot: starting from A, B,
            // C with stored positions A→2, B→0, C→1 gives B, C, A.
            for (int slot = 0; slot < columns; ++slot) {
                if (slots[slot] >= 0)
                    header->moveSection(header->visualIndex(slots[slot]), slot);
            }
            restoreIndexDefs(grid->dataSet(), *reg);
        }
    } catch (...) {
    }
    grid->blockSignals(signalsWereBlocked);
    grid->setFrozenCols(frozen);
    // The sort markers come from the dataset's current index through the model.
    grid->horizontalHeader()->viewport()->update();
}

void SaveStringGridLayout(QTableWidget *grid, const QString &key)
{
    // Widths are keyed by column number, so they belong to positions, not to what the columns
    // show.
    auto reg = RegistryKey::open(key, true);
    for (int column = 0; column < grid->columnCount(); ++column)
        reg->writeInteger(kColumn + QString::number(column), grid->columnWidth(column));
}

void RestoreStringGridLayout(QTableWidget *grid, const QString &key)
{
    try {
        auto reg = RegistryKey::open(key, false);
        if (!reg)
            return;
        for (int column = 0; column < grid->columnCount(); ++column) {
            const QString name = kColumn + QString::number(column);
            if (reg->valueExists(name))
                grid->setColumnWidth(column, reg->readInteger(name));
        }
    } catch (...) {
    }
}

} // namespace vesk
