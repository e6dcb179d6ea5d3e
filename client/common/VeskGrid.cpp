/*
 * A QTableView over a ClientDataSet through a DataSetModel that keeps the grid's current row and
 * the dataset's cursor in step in both directions. setDataSet builds the model, hides columns
 * marked invisible and sizes columns still at the default width from their field type and title.
 * It also connects the dataset's row changes and resets and the grid's selection changes.
 * m_syncing stops each follow slot from reacting to the move the other one caused. Header clicks
 * sort when title buttons are on and always emit titleClicked; a row drag starts a move drag.
 */
#include "VeskGrid.h"

#include "ClientDataSet.h"
#include "DataSetTools.h"
#include "GridHeaderView.h"
#include "FormatTools.h"
#include "VeskApplication.h"

#include <QDrag>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>

namespace vesk {

VeskGrid::VeskGrid(QWidget *parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Row height is the font height plus six pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // The row numbers show whole, however many rows there are.
    verticalHeader()->setMinimumWidth(12);
    setHorizontalHeader(new GridHeaderView(this));
    horizontalHeader()->setSectionsMovable(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Runs through runGuarded, so an error from sorting or from a titleClicked receiver is
        // shown and does not leave the signal.
        runGuarded([this, column] {
            if (m_titleButtons)
                sortByColumn(column);
            Q_EMIT titleClicked(column);
        });
    });
}

void VeskGrid::setDataSet(ClientDataSet *dataSet, const QList<DataSetColumn> &columns)
{
    // The previous model is deleted before the new one replaces it.
    delete m_model;
    m_model = new DataSetModel(dataSet, this);
    // An empty column list keeps the columns the model builds itself.
    if (!columns.isEmpty())
        m_model->setColumns(columns);
    setModel(m_model);
    connect(dataSet, &ClientDataSet::currentRowChanged, this, &VeskGrid::followDataSetRow);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &VeskGrid::followGridRow);
    for (int column = 0; column < m_model->columnCount(); ++column)
        setColumnHidden(column, !m_model->column(column).visible);
    // After a reset, columns that still have the default width are sized again; columns already
    // sized or resized by the user are skipped by the width test below.
    connect(dataSet, &ClientDataSet::reset, this, &VeskGrid::sizeUnsizedColumns);
    sizeUnsizedColumns();
    // Puts the grid on the dataset's current row at once.
    followDataSetRow(dataSet->currentRow());
}

void VeskGrid::sizeUnsizedColumns()
{
    ClientDataSet *data = dataSet();
    QHeaderView *header = horizontalHeader();
    const int charWidth = fontMetrics().averageCharWidth();
    for (int column = 0; column < m_model->columnCount(); ++column) {
        // A width other than the default was set by a stored layout or by the user.
        if (header->sectionSize(column) != header->defaultSectionSize())
            continue;
        const Field *field = data->findField(m_model->column(column).fieldName);
        if (!field)
            continue;
        // Numbers and other types get twelve characters.
        int chars = 12;
        switch (field->dataType()) {
        case FieldType::String:
        case FieldType::FixedString:
        case FieldType::Memo:
            // Text widths follow the field size within 8 to 35 characters: size 100 gives 35, size
            // 3 gives 8.
            chars = std::clamp(field->size(), 8, 35);
            break;
        case FieldType::Boolean:
            chars = 6;
            break;
        case FieldType::DateTime:
            chars = 11;
            break;
        default:
            break;
        }
        const QString title = m_model->headerData(column, Qt::Horizontal).toString();
        const int titleWidth = header->fontMetrics().horizontalAdvance(title) + 16;
        // For example, 12 characters with an average width of 7 pixels give 92 pixels.
        int contentWidth = chars * charWidth + 8;
        if (field->dataType() == FieldType::DateTime) {
            // The longest text the field shows (a date with its time, unless the field's
            // format leaves the time out); digits are wider than the average letter, and some
            // grids draw rows in bold.
            QFont bold = font();
            bold.setBold(true);
            // The sample date and time has two digits in every part, so it is as wide as any value
            // the format can show.
            const QString longest =
                formatFieldValue(FieldType::DateTime,
                                 QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)),
                                 field->displayFormat());
            contentWidth = QFontMetrics(bold).horizontalAdvance(longest) + 16;
        }
        // One pixel off the default keeps a column sized here from being sized again.
        int width = std::max(contentWidth, titleWidth);
        // With a default of 100, a computed 100 becomes 101.
        if (width == header->defaultSectionSize())
            ++width;
        setColumnWidth(column, width);
    }
}

ClientDataSet *VeskGrid::dataSet() const
{
    return m_model ? m_model->dataSet() : nullptr;
}

void VeskGrid::setMultiSelect(bool on)
{
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection
                        : QAbstractItemView::SingleSelection);
}

QString VeskGrid::columnFieldName(int column) const
{
    // An out-of-range column gives an empty field name.
    if (!m_model || column < 0 || column >= m_model->columnCount())
        return {};
    return m_model->column(column).fieldName;
}

void VeskGrid::mouseMoveEvent(QMouseEvent *event)
{
    // A drag starts only when row drag is enabled, the left button is held and the pointer is over
    // a cell; the drag carries empty MIME data.
    if (m_rowDrag && (event->buttons() & Qt::LeftButton) &&
        indexAt(event->position().toPoint()).isValid()) {
        auto *drag = new QDrag(this);
        drag->setMimeData(new QMimeData);
        drag->exec(Qt::MoveAction);
        // Returning here keeps the base class from extending the selection while dragging.
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void VeskGrid::sortByColumn(int column)
{
    if (ClientDataSet *data = dataSet())
        SortClientDataSet(*data, columnFieldName(column));
}

void VeskGrid::followDataSetRow(int visibleRow)
{
    if (m_syncing || visibleRow < 0)
        return;
    m_syncing = true;
    // Keeps the current column, or column 0 when there is no current index (column -1).
    const int column = std::max(0, currentIndex().column());
    // A grid that selects ranges of cells starts with nothing selected on a new row.
    const bool cells = selectionBehavior() == QAbstractItemView::SelectItems;
    // Row mode selects the whole new row; cell mode only moves the current cell.
    selectionModel()->setCurrentIndex(m_model->index(visibleRow, column),
                                      cells ? QItemSelectionModel::Clear
                                            : QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
    // Cleared afterwards so later moves by the user reach followGridRow again.
    m_syncing = false;
}

void VeskGrid::followGridRow(const QModelIndex &current)
{
    ClientDataSet *data = dataSet();
    // Ignores selection changes made by followDataSetRow, and changes with no valid index or no
    // active dataset.
    if (m_syncing || !current.isValid() || !data || !data->isActive())
        return;
    m_syncing = true;
    // Any error while moving the cursor is shown by runGuarded, and m_syncing is still reset
    // afterwards.
    runGuarded([&] {
        // Record numbers count from 1 while grid rows count from 0, so grid row 0 is record 1; the
        // cursor moves only when it differs.
        if (data->recNo() != current.row() + 1)
            data->setRecNo(current.row() + 1);
    });
    m_syncing = false;
}

} // namespace vesk
