/*
 * Extends the plain grid with a footer strip under the rows, a second table view laid over the
 * left edge to hold frozen columns, sorting that restores the current record and the horizontal
 * scroll, and cell-range selection with sums and clipboard text. The footer and frozen view are
 * children of the grid, placed by placeOverlays after each base layout pass, resize, and header
 * resize or move. The frozen view shares the grid's model and selection model and mirrors its
 * vertical scroll bar both ways, while syncFrozenView copies column order, widths and hidden state
 * from the main header. Selection queries first classify the selection, then walk its ranges in
 * the header's visual column order.
 */
#include "VeskGridEh.h"

#include "ClientDataSet.h"
#include "ControlHelpers.h"
#include "DataSetTools.h"
#include "GridHeaderView.h"

#include "FormatTools.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace vesk {

// The footer line under the rows, cell for cell under the columns.
class VeskGridEh::Footer : public QWidget
{
public:
    // The footer's parent is the grid rather than the viewport, so it does not scroll with the
    // cells; placeOverlays puts it in the bottom viewport margin.
    explicit Footer(VeskGridEh *grid) : QWidget(grid), m_grid(grid)
    {
        setObjectName(QStringLiteral("footer"));
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Button);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // An invalid colour leaves the Button background that autofill paints.
        if (m_grid->m_footerColor.isValid())
            painter.fillRect(rect(), m_grid->m_footerColor);
        const QHeaderView *header = m_grid->horizontalHeader();
        const DataSetModel *model = m_grid->dataModel();
        if (!model)
            return;
        QFont plain = font();
        plain.setBold(m_grid->m_footerBold);
        QFont bold = font();
        bold.setBold(true);
        painter.setPen(palette().color(QPalette::Mid));
        // Sections are walked in visual order, so a moved column gets its footer cell under its
        // title; sectionViewportPosition already subtracts the horizontal scroll, which is why a
        // scroll repaints the footer.
        for (int visual = 0; visual < header->count(); ++visual) {
            const int column = header->logicalIndex(visual);
            if (header->isSectionHidden(column))
                continue;
            const QRect rect(header->sectionViewportPosition(column), 0,
                             header->sectionSize(column), height());
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
            // The first row's alignment stands for the whole column, with right alignment when
            // there is none; the mask 0x0f keeps only the horizontal alignment bits, and vertical
            // centring is always added.
            const QVariant align = model->data(model->index(0, column), Qt::TextAlignmentRole);
            const int flags = align.isValid() ? align.toInt() : int(Qt::AlignRight);
            painter.setPen(palette().color(QPalette::ButtonText));
            // A column whose model column asks for a bold footer is bold even when the footer as a
            // whole is not; otherwise m_footerBold decides.
            painter.setFont(model->column(column).footerBold ? bold : plain);
            painter.drawText(rect.adjusted(3, 0, -3, 0), Qt::AlignVCenter | (flags & 0x0f),
                             model->footerText(column));
        }
    }

private:
    VeskGridEh *m_grid; // parent
};

VeskGridEh::VeskGridEh(QWidget *parent) : VeskGrid(parent)
{
    setTitleButtons(true);
    horizontalHeader()->setSectionsMovable(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Fixed heights: a view over a big list never measures its rows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Created hidden; setFooterVisible shows it and has updateGeometries reserve its margin.
    m_footer = new Footer(this);
    m_footer->hide();
    // A width change shifts every later footer cell and changes the frozen view's width, so both
    // are redone.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        m_footer->update();
        placeOverlays();
    });
    // A moved column may enter or leave the frozen block, so the frozen view is resynced, which
    // also places the overlays again.
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
        m_footer->update();
        syncFrozenView();
    });
    // Every resize or move of a section also emits layoutChangedByUser.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            &VeskGridEh::layoutChangedByUser);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &VeskGridEh::layoutChangedByUser);
    // Footer cells follow sectionViewportPosition, which changes with the horizontal scroll.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer,
            qOverload<>(&QWidget::update));
    // A title press selects its column only with Ctrl in range selection; a plain press is the
    // start of a sorting click and leaves the current record alone.
    disconnect(horizontalHeader(), &QHeaderView::sectionPressed, this, nullptr);
    // The base view would extend a column selection while the mouse crosses titles; this is
    // dropped together with the press handling.
    disconnect(horizontalHeader(), &QHeaderView::sectionEntered, this, nullptr);
    connect(horizontalHeader(), &QHeaderView::sectionPressed, this, [this](int column) {
        if (m_rangeSelect && (QGuiApplication::keyboardModifiers() & Qt::ControlModifier))
            selectColumn(column);
    });
}

// The static cast is only valid while the horizontal header is a GridHeaderView.
GridHeaderView *VeskGridEh::titleHeader() const
{
    return static_cast<GridHeaderView *>(horizontalHeader());
}

QString VeskGridEh::titleCaption(int column) const
{
    // A title with levels "Total" and "Price" gives "Total|Price".
    return titleHeader()->levels(column).join(u'|');
}

void VeskGridEh::setFooterVisible(bool visible)
{
    m_footerVisible = visible;
    m_footer->setVisible(visible);
    // Recomputes the bottom viewport margin from footerHeight, so the rows make room for the
    // footer or take its space back.
    updateGeometries();
}

void VeskGridEh::setFooterEmphasis(const QColor &background, bool bold)
{
    m_footerColor = background;
    m_footerBold = bold;
    m_footer->update();
}

void VeskGridEh::setModel(QAbstractItemModel *model)
{
    // The UniqueConnection below keeps a model that is set twice from being connected twice.
    VeskGrid::setModel(model);
    // The footer follows its model whenever the grid gets one, shown or not yet.
    if (auto *data = qobject_cast<DataSetModel *>(model))
        connect(data, &DataSetModel::footersChanged, m_footer, qOverload<>(&QWidget::update),
                Qt::UniqueConnection);
}

QString VeskGridEh::footerText(int column) const
{
    return dataModel() ? dataModel()->footerText(column) : QString();
}

int VeskGridEh::footerHeight() const
{
    // One default row height plus 2 pixels, e.g. 22-pixel rows give a 24-pixel footer; 0 while
    // hidden, so the margin disappears.
    return m_footerVisible ? verticalHeader()->defaultSectionSize() + 2 : 0;
}

void VeskGridEh::setFrozenCols(int count)
{
    // A negative count clamps to 0, which removes the frozen view altogether.
    m_frozenCols = std::max(0, count);
    if (m_frozenCols == 0) {
        // The pointer is reset so placeOverlays, syncFrozenView and setTitleColor skip the view
        // from now on.
        delete m_frozenView;
        m_frozenView = nullptr;
        return;
    }
    // The view is only built once a model exists; with no model the count is stored and no view
    // appears until this is called again.
    if (!m_frozenView && model()) {
        m_frozenView = new QTableView(this);
        m_frozenView->setObjectName(QStringLiteral("frozenColumns"));
        // A GridHeaderView so setTitleColor can colour the frozen titles too.
        m_frozenView->setHorizontalHeader(new GridHeaderView(m_frozenView));
        m_frozenView->horizontalHeader()->setSectionsMovable(false);
        // Sharing the model and the selection model makes a click in a frozen cell select the same
        // row or cells as in the grid.
        m_frozenView->setModel(model());
        m_frozenView->setSelectionModel(selectionModel());
        m_frozenView->setSelectionBehavior(selectionBehavior());
        m_frozenView->verticalHeader()->hide();
        m_frozenView->setFocusPolicy(Qt::NoFocus);
        m_frozenView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozenView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Row heights must match, or the frozen rows would drift away from the scrolling rows.
        m_frozenView->verticalHeader()->setDefaultSectionSize(
            verticalHeader()->defaultSectionSize());
        m_frozenView->setStyleSheet(QStringLiteral("QTableView { border: none; }"));
        // Scroll positions are mirrored both ways; QScrollBar::setValue emits nothing for an
        // unchanged value, so the pair settles instead of looping.
        connect(verticalScrollBar(), &QScrollBar::valueChanged, m_frozenView->verticalScrollBar(),
                &QScrollBar::setValue);
        connect(m_frozenView->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(),
                &QScrollBar::setValue);
        m_frozenView->show();
    }
    // Runs also when the view already exists, so a new count takes effect.
    syncFrozenView();
}

void VeskGridEh::syncFrozenView()
{
    if (!m_frozenView)
        return;
    QHeaderView *header = horizontalHeader();
    // Only logical columns whose visual position is below the frozen count stay shown, and the
    // frozen header's order is made to match the grid's. Example: with 2 frozen columns and column
    // 5 moved to visual 0, column 5 shows at the frozen view's left edge.
    for (int column = 0; column < header->count(); ++column) {
        const int visual = header->visualIndex(column);
        m_frozenView->setColumnHidden(column,
                                      visual >= m_frozenCols || header->isSectionHidden(column));
        m_frozenView->setColumnWidth(column, header->sectionSize(column));
        m_frozenView->horizontalHeader()->moveSection(
            m_frozenView->horizontalHeader()->visualIndex(column), visual);
    }
    // The frozen view's width depends on the widths just copied, so it is placed last.
    placeOverlays();
}

void VeskGridEh::updateGeometries()
{
    VeskGrid::updateGeometries();
    // m_placing keeps a layout pass started by setViewportMargins from coming back into this
    // block.
    if (m_placing)
        return;
    m_placing = true;
    const QMargins margins = viewportMargins();
    // The margin is only reset when it differs, since each change lays out the view again.
    if (margins.bottom() != footerHeight())
        setViewportMargins(margins.left(), margins.top(), margins.right(), footerHeight());
    m_placing = false;
    placeOverlays();
}

void VeskGridEh::resizeEvent(QResizeEvent *event)
{
    VeskGrid::resizeEvent(event);
    placeOverlays();
}

void VeskGridEh::keyPressEvent(QKeyEvent *event)
{
    // Only in range selection; otherwise the platform copy shortcut goes to the base class.
    if (m_rangeSelect && event == QKeySequence::Copy) {
        CopyTextToClipboard(selectionText());
        event->accept();
        return;
    }
    VeskGrid::keyPressEvent(event);
}

void VeskGridEh::placeOverlays()
{
    if (!m_footer)
        return; // the base class lays itself out before the footer exists
    const QRect area = viewport()->geometry();
    // The footer fills the bottom margin directly below the viewport, exactly as wide as it.
    m_footer->setGeometry(area.left(), area.bottom() + 1, area.width(), footerHeight());
    if (!m_frozenView)
        return;
    int width = 0;
    QHeaderView *header = horizontalHeader();
    // The frozen width is the sum of visible sections in the first m_frozenCols visual positions:
    // widths 80, hidden, 60 with 3 frozen columns give 140.
    for (int visual = 0; visual < std::min(m_frozenCols, header->count()); ++visual) {
        const int column = header->logicalIndex(visual);
        if (!header->isSectionHidden(column))
            width += header->sectionSize(column);
    }
    // The same title height keeps the frozen rows level with the grid's rows.
    m_frozenView->horizontalHeader()->setFixedHeight(header->height());
    // Spans from the frame's top to the viewport's bottom, covering the titles and rows but not
    // the footer.
    m_frozenView->setGeometry(area.left(), frameWidth(), width, area.bottom() + 1 - frameWidth());
}

void VeskGridEh::sortByColumn(int column)
{
    ClientDataSet *data = dataSet();
    if (!data)
        return;
    // With Ctrl the title press has selected the column; the click does not sort then.
    if (m_rangeSelect && (QGuiApplication::keyboardModifiers() & Qt::ControlModifier))
        return;
    // The record is remembered by its key field's value and found again after the sort; with no
    // such field the key stays invalid and no locate is made.
    QVariant key;
    if (Field *field = data->findField(m_keyFieldName))
        key = field->value();
    const int scroll = horizontalScrollBar()->value();
    GridRedrawOff(this);
    SortClientDataSet(*data, columnFieldName(column));
    // Selected indexes would point to other records once rows are reordered, so the selection is
    // cleared.
    clearSelection();
    if (key.isValid())
        data->locate(m_keyFieldName, key, LocateOptions{true, false});
    // Sorting may scroll the view sideways; the saved value puts the columns back.
    horizontalScrollBar()->setValue(scroll);
    GridRedrawOn(this);
    horizontalHeader()->viewport()->update();
}

void VeskGridEh::setTitleColor(int column, const QColor &color)
{
    // Frozen columns show their own titles in the frozen view's header, so the colour is set there
    // too.
    titleHeader()->setTitleColor(column, color);
    if (m_frozenView)
        if (auto *frozen = qobject_cast<GridHeaderView *>(m_frozenView->horizontalHeader()))
            frozen->setTitleColor(column, color);
}

QColor VeskGridEh::titleColor(int column) const
{
    return titleHeader()->titleColor(column);
}

void VeskGridEh::setRangeSelect(bool on)
{
    m_rangeSelect = on;
    // Range mode selects single cells with extended selection; otherwise one whole row at a time.
    setSelectionBehavior(on ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection
                        : QAbstractItemView::SingleSelection);
    // The old selection was made under the other behaviour, so it is cleared; there is no
    // selection model before a model is set.
    if (selectionModel())
        selectionModel()->clearSelection();
}

void VeskGridEh::selectionChanged(const QItemSelection &selected,
                                  const QItemSelection &deselected)
{
    VeskGrid::selectionChanged(selected, deselected);
    // Emitted for every change, including clearSelection in a sort or in setRangeSelect.
    Q_EMIT selectionChangedByUser();
}

VeskGridEh::SelectionKind VeskGridEh::selectionKind() const
{
    if (!selectionModel() || !model())
        return SelectionKind::None;
    const QItemSelection selection = selectionModel()->selection();
    if (selection.isEmpty())
        return SelectionKind::None;
    const int rows = model()->rowCount();
    const int columns = model()->columnCount();
    bool wholeRows = true;
    bool wholeColumns = true;
    // A selection is Rows when every range spans all columns, Columns when every range spans all
    // rows, All when both hold. In a 10×4 model a range over rows 2–3 and columns 0–3 gives Rows;
    // adding rows 0–9 of column 1 gives Rect.
    for (const QItemSelectionRange &range : selection) {
        wholeRows = wholeRows && range.left() == 0 && range.right() == columns - 1;
        wholeColumns = wholeColumns && range.top() == 0 && range.bottom() == rows - 1;
    }
    if (wholeRows && wholeColumns)
        return SelectionKind::All;
    if (wholeRows)
        return SelectionKind::Rows;
    if (wholeColumns)
        return SelectionKind::Columns;
    return SelectionKind::Rect;
}

QList<int> VeskGridEh::selectedRowNumbers() const
{
    QList<int> rows;
    if (!selectionModel() || !model())
        return rows;
    const int columns = model()->columnCount();
    for (const QItemSelectionRange &range : selectionModel()->selection()) {
        // Only ranges spanning every logical column count; overlapping ranges may list a row
        // twice, hence the sort and unique below.
        if (range.left() != 0 || range.right() != columns - 1)
            continue;
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows << row;
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

QList<int> VeskGridEh::visibleColumnsInOrder(int left, int right) const
{
    QList<int> columns;
    const QHeaderView *header = horizontalHeader();
    // Logical columns between left and right, in visual order and without hidden ones, so copied
    // text and sums follow what the user sees.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (column >= left && column <= right && !isColumnHidden(column))
            columns << column;
    }
    return columns;
}

QString VeskGridEh::cellText(int row, int column) const
{
    // Needs a model; callers check for one first.
    return model()->data(model()->index(row, column)).toString();
}

std::optional<double> VeskGridEh::selectionSum() const
{
    ClientDataSet *data = dataSet();
    if (!data || !data->isActive())
        return std::nullopt;
    // The numeric field behind a column, or nullptr.
    const auto numericField = [&](int column) -> const Field * {
        const Field *field = data->findField(columnFieldName(column));
        if (!field)
            return nullptr;
        switch (field->dataType()) {
        case FieldType::Integer:
        case FieldType::AutoInc:
        case FieldType::Float:
        case FieldType::Decimal:
            return field;
        default:
            return nullptr;
        }
    };
    const SelectionKind kind = selectionKind();
    // With nothing selected the current cell alone gives the sum, provided its column is numeric.
    if (kind == SelectionKind::None) {
        const QModelIndex current = currentIndex();
        const Field *field = current.isValid() ? numericField(current.column()) : nullptr;
        if (!field)
            return std::nullopt;
        return VariantToFloat(data->valueAt(current.row(), field->index()));
    }
    // Whole rows, whole columns or the whole grid give no sum.
    if (kind != SelectionKind::Rect)
        return std::nullopt;
    double sum = 0;
    bool any = false;
    // Range by range, column by column: each column's field is looked up once per range.
    for (const QItemSelectionRange &range : selectionModel()->selection()) {
        // Hidden columns and non-numeric fields add nothing; any turns true as soon as a range
        // touches a numeric column, so such a rectangle yields a value even when it adds up to 0.
        for (int column : visibleColumnsInOrder(range.left(), range.right())) {
            const Field *field = numericField(column);
            if (!field)
                continue;
            any = true;
            for (int row = range.top(); row <= range.bottom(); ++row)
                sum += VariantToFloat(data->valueAt(row, field->index()));
        }
    }
    return any ? std::optional<double>(sum) : std::nullopt;
}

QString VeskGridEh::selectionText() const
{
    if (!model())
        return {};
    static const QString lineEnd = QStringLiteral("\r\n");
    QStringList lines;
    const auto line = [this](int row, const QList<int> &columns) {
        QStringList cells;
        for (int column : columns)
            cells << cellText(row, column);
        return cells.join(u'\t');
    };
    const int lastColumn = model()->columnCount() - 1;
    switch (selectionKind()) {
    case SelectionKind::None: {
        const QModelIndex current = currentIndex();
        // The current cell's text alone, with no tab or line end.
        return current.isValid() ? cellText(current.row(), current.column()) : QString();
    }
    case SelectionKind::Rows: {
        // Every visible column of each wholly selected row, rows ascending.
        const QList<int> columns = visibleColumnsInOrder(0, lastColumn);
        for (int row : selectedRowNumbers())
            lines << line(row, columns);
        break;
    }
    case SelectionKind::Rect: {
        // The rectangle spanned by the selection, row by row; unselected cells stay empty.
        int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
        for (const QItemSelectionRange &range : selectionModel()->selection()) {
            // Bounds of all ranges: rows 1–2 in columns 0–1 plus row 4 in column 3 give rows 1 to
            // 4, columns 0 to 3, and row 3 comes out as tabs only.
            top = std::min(top, range.top());
            bottom = std::max(bottom, range.bottom());
            left = std::min(left, range.left());
            right = std::max(right, range.right());
        }
        const QList<int> columns = visibleColumnsInOrder(left, right);
        for (int row = top; row <= bottom; ++row) {
            QStringList cells;
            for (int column : columns) {
                cells << (selectionModel()->isSelected(model()->index(row, column))
                              ? cellText(row, column)
                              : QString());
            }
            lines << cells.join(u'\t');
        }
        break;
    }
    case SelectionKind::Columns:
    case SelectionKind::All: {
        QList<int> columns;
        // Only columns selected in every row are taken, and every model row is written, between a
        // title line and, when the footer is shown, a footer line.
        for (int column : visibleColumnsInOrder(0, lastColumn)) {
            if (selectionModel()->isColumnSelected(column))
                columns << column;
        }
        QStringList titles;
        QStringList footers;
        for (int column : columns) {
            titles << model()->headerData(column, Qt::Horizontal).toString();
            footers << footerText(column);
        }
        lines << titles.join(u'\t');
        for (int row = 0; row < model()->rowCount(); ++row)
            lines << line(row, columns);
        if (m_footerVisible)
            lines << footers.join(u'\t');
        break;
    }
    }
    return lines.join(lineEnd);
}

} // namespace vesk
