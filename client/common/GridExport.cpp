#include "GridExport.h"

#include "CheckExcel.h"
#include "ClientDataSet.h"
#include "FormatTools.h"
#include "GridWorkbookWriter.h"
#include "InputBoxes.h"
#include "PrgForm.h"
#include "SpreadsheetService.h"
#include "VeskError.h"
#include "VeskGridEh.h"
#include "VeskStringGrid.h"
#include "VeskTreeList.h"
#include "WaitCursor.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>
#include <vector>

namespace vesk {

using sheet::GridCell;
using sheet::GridColumn;
using sheet::GridKind;
using sheet::GridRow;
using sheet::GridSheet;

namespace {

const QString kCaption = QStringLiteral("Экспорт в Excel");

// Logical indexes of the shown sections, in the order the user sees them.
QList<int> shownSections(const QHeaderView &header)
{
    QList<int> sections;
    for (int visual = 0; visual < header.count(); ++visual) {
        const int logical = header.logicalIndex(visual);
        if (!header.isSectionHidden(logical))
            sections << logical;
    }
    return sections;
}

void report(const ExportProgress &progress, const QString &text, int position, int count)
{
    if (progress)
        progress(text, position, count);
}

// The progress window of one export; closed when the export ends, however it ends.
class ProgressShown
{
public:
    explicit ProgressShown(QWidget *owner) : m_owner(owner) { m_clock.start(); }
    ~ProgressShown()
    {
        if (m_shown)
            HideProgress();
    }
    ProgressShown(const ProgressShown &) = delete;
    ProgressShown &operator=(const ProgressShown &) = delete;

    ExportProgress callback()
    {
        return
            [this](const QString &text, int position, int count) { show(text, position, count); };
    }

private:
    void show(const QString &text, int position, int count)
    {
        // Every repaint runs the event loop; doing that for each of 100 000 rows would take
        // longer than the export itself, so the window is refreshed a few times a second.
        if (m_shown && text == m_text && position < count && m_clock.elapsed() < 150)
            return;
        ShowProgress(m_owner, position, count, 0, 0, text);
        if (!m_shown) {
            if (TPrgForm *window = ProgressWindow())
                window->setWindowTitle(kCaption);
            m_shown = true;
        }
        m_text = text;
        m_clock.restart();
    }

    QWidget *m_owner; // not owned
    QElapsedTimer m_clock;
    QString m_text;
    bool m_shown = false;
};

// Keeps the dataset still while it is read: its views pause, and afterwards the row that was
// current is current again.
class DataSetPause
{
public:
    explicit DataSetPause(ClientDataSet &data) : m_data(data), m_bookmark(data.bookmark())
    {
        if (data.fieldCount() > 0 && !data.isEmpty()) {
            m_firstField = data.field(0)->fieldName();
            m_firstValue = data.field(0)->value();
        }
        data.disableControls();
    }
    ~DataSetPause()
    {
        try {
            restoreRow();
        } catch (const std::exception &) {
            // Losing the position is not worth hiding the outcome of the export.
        }
        m_data.enableControls();
    }
    DataSetPause(const DataSetPause &) = delete;
    DataSetPause &operator=(const DataSetPause &) = delete;

private:
    void restoreRow()
    {
        if (m_bookmark == ClientDataSet::NoBookmark || m_data.bookmark() == m_bookmark)
            return;
        // The bookmark finds the very row even when the first field repeats; the value is
        // the way back when the row is gone.
        if (!m_data.gotoBookmark(m_bookmark) && !m_firstField.isEmpty())
            m_data.locate(m_firstField, m_firstValue, LocateOptions{true, false});
    }

    ClientDataSet &m_data;
    ClientDataSet::Bookmark m_bookmark;
    QString m_firstField;
    QVariant m_firstValue;
};

// What an export is called: its title, else the caption of the window it comes from.
QString exportName(const QWidget *owner, const QString &title)
{
    QString name = title.simplified();
    if (name.isEmpty() && owner)
        name = owner->windowTitle().simplified();
    return name.isEmpty() ? QStringLiteral("Экспорт") : name;
}

// Writes the sheet to a scratch file and moves it into the user's folder; returns its path.
QString publishSheet(GridSheet grid, const QString &name)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw VeskError(
            QStringLiteral("Не удалось создать временную папку: %1").arg(scratch.errorString()));
    const QString path = scratch.filePath(QStringLiteral("export.xlsx"));
    grid.sheetName = name;
    sheet::GridWorkbookWriter::write(grid, path);
    return sheet::SpreadsheetService::publish(path, name);
}

// Reads the sheet with the progress window shown, publishes it and hands it to the user; any
// failure becomes the one error of the exports.
void exportWithProgress(QWidget *owner, const QString &title,
                        const std::function<GridSheet(const ExportProgress &)> &read)
{
    QString stored;
    try {
        ProgressShown progress(owner);
        stored = publishSheet(read(progress.callback()), exportName(owner, title));
    } catch (const SilentAbort &) {
        throw;
    } catch (const std::exception &error) {
        const auto *own = dynamic_cast<const VeskError *>(&error);
        throw VeskError(QStringLiteral("Произошла ошибка при выгрузке данных в Excel\r\n") +
                        (own ? own->message() : QString::fromLocal8Bit(error.what())));
    }
    ShowWorkbook(owner, stored);
}

// Where a sheet column takes its values from.
struct FieldSource
{
    int fieldIndex = -1;
    FieldType type = FieldType::String;
    QString format;
};

bool shownAsText(FieldType type)
{
    return type == FieldType::String || type == FieldType::FixedString || type == FieldType::Memo;
}

// The common part of both data grids: shown columns and every row of the dataset, read from
// the dataset directly since going through the view costs far more per cell.
GridSheet sheetOfDataGrid(const VeskGrid &grid, GridKind kind, const QString &title,
                          const std::function<QString(int)> &titleOf,
                          const ExportProgress &progress)
{
    GridSheet result;
    result.kind = kind;
    result.title = title;
    const DataSetModel *model = grid.dataModel();
    const ClientDataSet *data = grid.dataSet();
    if (!model || !data)
        return result;
    const QList<int> sections = shownSections(*grid.horizontalHeader());
    std::vector<FieldSource> sources;
    for (int i = 0; i < sections.size(); ++i) {
        report(progress, QStringLiteral("Создание таблицы"), i + 1, int(sections.size()));
        const DataSetColumn &shown = model->column(sections[i]);
        const Field *field = data->findField(shown.fieldName);
        GridColumn column;
        column.title = titleOf(sections[i]);
        column.fieldName = shown.fieldName;
        column.displayFormat = shown.displayFormat;
        FieldSource source;
        if (field) {
            column.type = field->dataType();
            if (column.displayFormat.isEmpty())
                column.displayFormat = field->displayFormat();
            source = {field->index(), field->dataType(), column.displayFormat};
        }
        result.columns << column;
        sources.push_back(source);
    }
    const int count = data->recordCount();
    result.rows.reserve(count);
    for (int r = 0; r < count; ++r) {
        report(progress, kCaption, r + 1, count);
        GridRow row;
        row.cells.reserve(qsizetype(sources.size()));
        for (const FieldSource &source : sources) {
            GridCell cell;
            if (source.type != FieldType::Bytes && source.fieldIndex >= 0) {
                cell.value = data->valueAt(r, source.fieldIndex);
                if (shownAsText(source.type))
                    cell.text = formatFieldValue(source.type, cell.value, source.format);
            }
            row.cells << cell;
        }
        result.rows << row;
    }
    return result;
}

// What the values of a tree column have in common; text when they differ.
FieldType commonType(const QList<GridRow> &rows, int column)
{
    std::optional<FieldType> common;
    for (const GridRow &row : rows) {
        const QVariant &value = row.cells[column].value;
        FieldType type = FieldType::String;
        switch (value.typeId()) {
        case QMetaType::UnknownType:
            continue;
        case QMetaType::QString:
            if (value.toString().isEmpty())
                continue;
            break;
        case QMetaType::Bool:
            type = FieldType::Boolean;
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            type = FieldType::Float;
            break;
        case QMetaType::QDate:
        case QMetaType::QDateTime:
            type = FieldType::DateTime;
            break;
        default:
            break;
        }
        if (common && *common != type)
            return FieldType::String;
        common = type;
    }
    return common.value_or(FieldType::String);
}

// Puts the tree's cells into the form the writer takes for the column's type: texts for
// text columns, dates without their time, nothing for blank cells.
void settleTreeColumn(QList<GridRow> &rows, int column, FieldType type)
{
    for (GridRow &row : rows) {
        GridCell &cell = row.cells[column];
        if (type == FieldType::String ||
            (cell.value.typeId() == QMetaType::QString && cell.value.toString().isEmpty()))
            cell.value = QVariant();
        else if (type == FieldType::DateTime)
            cell.value = QDateTime(cell.value.toDate(), QTime(0, 0));
    }
}

int depthOf(const QTreeWidgetItem *node)
{
    int depth = 0;
    for (const QTreeWidgetItem *up = node->parent(); up; up = up->parent())
        ++depth;
    return depth;
}

// The nodes to export with their depth, parents before children as the tree shows them.
std::vector<std::pair<const QTreeWidgetItem *, int>> nodesOf(const VeskTreeList &tree,
                                                             const QTreeWidgetItem *branch)
{
    std::vector<std::pair<const QTreeWidgetItem *, int>> pending;
    if (branch) {
        pending.emplace_back(branch, depthOf(branch));
    } else {
        for (int i = tree.topLevelItemCount() - 1; i >= 0; --i)
            pending.emplace_back(tree.topLevelItem(i), 0);
    }
    // An explicit stack: a deep tree must not run out of call stack.
    std::vector<std::pair<const QTreeWidgetItem *, int>> nodes;
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (node->isHidden())
            continue;
        nodes.emplace_back(node, depth);
        for (int i = node->childCount() - 1; i >= 0; --i)
            pending.emplace_back(node->child(i), depth + 1);
    }
    return nodes;
}

} // namespace

GridSheet sheetOfTreeList(const VeskTreeList &tree, const QString &title,
                          const QTreeWidgetItem *branch, const ExportProgress &progress)
{
    GridSheet result;
    result.kind = GridKind::TreeList;
    result.title = title;
    const QList<int> sections = shownSections(*tree.header());
    const QTreeWidgetItem *header = tree.headerItem();
    for (const int logical : sections) {
        GridColumn column;
        column.title = header->text(logical);
        const QBrush fill = header->background(logical);
        if (fill.style() != Qt::NoBrush)
            column.headerColour = fill.color();
        column.masked = tree.isColumnMasked(logical);
        if (tree.footerVisible())
            column.footerSum = tree.footerSum(logical);
        result.columns << column;
    }
    result.totalsRow = tree.footerVisible();
    // Bands over the shown columns only; a band whose columns are all hidden is left out.
    for (int b = 0; b < tree.bands().size(); ++b) {
        const auto inBand = [&tree, b](int logical) { return tree.bandOfColumn(logical) == b; };
        const int shown = int(std::count_if(sections.cbegin(), sections.cend(), inBand));
        const TreeBand &band = tree.bands()[b];
        if (shown > 0)
            result.bands << sheet::GridBand{band.caption, shown, band.colour};
    }
    const auto nodes = nodesOf(tree, branch);
    result.rows.reserve(qsizetype(nodes.size()));
    for (size_t i = 0; i < nodes.size(); ++i) {
        report(progress, kCaption, int(i) + 1, int(nodes.size()));
        const auto [node, depth] = nodes[i];
        GridRow row;
        row.level = depth;
        for (const int logical : sections) {
            const QVariant value = tree.isColumnMasked(logical)
                                       ? tree.nodeValue(node, logical)
                                       : node->data(logical, Qt::DisplayRole);
            row.cells << GridCell{value, node->text(logical), node->font(logical).bold()};
        }
        result.rows << row;
    }
    for (int c = 0; c < result.columns.size(); ++c) {
        result.columns[c].type = commonType(result.rows, c);
        settleTreeColumn(result.rows, c, result.columns[c].type);
    }
    return result;
}

GridSheet sheetOfStringGrid(const VeskStringGrid &grid, const QString &title,
                            const QString &numberFormat, const ExportProgress &progress)
{
    GridSheet result;
    result.kind = GridKind::StringGrid;
    result.title = title;
    if (!numberFormat.isEmpty())
        result.numberFormat = numberFormat;
    const int rows = grid.rowCount();
    const int columns = grid.columnCount();
    result.columns.resize(columns);
    // Cells under a span other than its top-left one stay empty; the merge covers them.
    std::vector<bool> covered(size_t(rows) * size_t(columns), false);
    const double pointsPerPixel = 72.0 / std::max(1, grid.logicalDpiY());
    result.rows.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        report(progress, kCaption, r + 1, rows);
        GridRow row;
        row.height = grid.rowHeight(r) * pointsPerPixel;
        for (int c = 0; c < columns; ++c) {
            GridCell cell;
            if (covered[size_t(r) * size_t(columns) + size_t(c)]) {
                row.cells << cell;
                continue;
            }
            if (const QTableWidgetItem *item = grid.item(r, c)) {
                const QVariant value = item->data(Qt::DisplayRole);
                if (value.typeId() == QMetaType::Bool)
                    cell.value = value;
                else
                    cell.text = item->text();
                cell.bold = item->font().bold();
            }
            cell.rowSpan = std::clamp(grid.rowSpan(r, c), 1, rows - r);
            cell.columnSpan = std::clamp(grid.columnSpan(r, c), 1, columns - c);
            for (int sr = r; sr < r + cell.rowSpan; ++sr) {
                for (int sc = c; sc < c + cell.columnSpan; ++sc)
                    covered[size_t(sr) * size_t(columns) + size_t(sc)] = true;
            }
            row.cells << cell;
        }
        result.rows << row;
    }
    return result;
}

GridSheet sheetOfGridEh(const VeskGridEh &grid, const QString &title,
                        const ExportProgress &progress)
{
    GridSheet result = sheetOfDataGrid(
        grid, GridKind::Enhanced, title, [&grid](int column) { return grid.titleCaption(column); },
        progress);
    const DataSetModel *model = grid.dataModel();
    if (!model || !grid.footerVisible())
        return result;
    result.totalsRow = true;
    const QList<int> sections = shownSections(*grid.horizontalHeader());
    for (int i = 0; i < sections.size(); ++i) {
        if (model->column(sections[i]).footer == DataSetColumn::Footer::Sum)
            result.columns[i].footerSum = StrToFloatClean(grid.footerText(sections[i]));
    }
    return result;
}

GridSheet sheetOfGrid(const VeskGrid &grid, const QString &title)
{
    const DataSetModel *model = grid.dataModel();
    return sheetOfDataGrid(
        grid, GridKind::Plain, title,
        [model](int column) {
            return model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        },
        {});
}

void ExportGridEhToExcel(VeskGridEh *grid, const QString &title)
{
    ClientDataSet *data = grid ? grid->dataSet() : nullptr;
    if (!data || !data->isActive())
        return;
    WaitCursor wait;
    DataSetPause pause(*data);
    exportWithProgress(grid->window(), title, [grid, &title](const ExportProgress &progress) {
        return sheetOfGridEh(*grid, title, progress);
    });
}

void ExportSheetToExcel(QWidget *owner, const GridSheet &sheet)
{
    WaitCursor wait;
    exportWithProgress(owner, sheet.title, [&sheet](const ExportProgress &) { return sheet; });
}

void ExportGridToExcel(VeskGrid *grid, const QString &title)
{
    if (!grid)
        return;
    QString stored;
    try {
        stored = publishSheet(sheetOfGrid(*grid, title), exportName(grid->window(), title));
    } catch (const SilentAbort &) {
        throw;
    } catch (const std::exception &) {
        // The lists' export gives up quietly; the user sees no workbook open.
        return;
    }
    ShowWorkbook(grid->window(), stored);
}

void ExportTreeListToExcel(VeskTreeList *tree, const QString &title, QTreeWidgetItem *node,
                           bool onlyBranch)
{
    if (!tree)
        return;
    const QTreeWidgetItem *branch = onlyBranch ? node : nullptr;
    exportWithProgress(tree->window(), title,
                       [tree, &title, branch](const ExportProgress &progress) {
                           return sheetOfTreeList(*tree, title, branch, progress);
                       });
}

void ExportStringGridToExcel(VeskStringGrid *grid, const QString &title,
                             const QString &numberFormat)
{
    if (!grid)
        return;
    exportWithProgress(grid->window(), title,
                       [grid, &title, &numberFormat](const ExportProgress &progress) {
                           return sheetOfStringGrid(*grid, title, numberFormat, progress);
                       });
}

} // namespace vesk
