#include "VeskGridEh.h"

#include "ClientDataSet.h"
#include "ControlHelpers.h"
#include "DataSetTools.h"
#include "GridHeaderView.h"

#include <QPainter>
#include <QScrollBar>

namespace vesk {

// The footer line under the rows, cell for cell under the columns.
class VeskGridEh::Footer : public QWidget
{
public:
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
        const QHeaderView *header = m_grid->horizontalHeader();
        const DataSetModel *model = m_grid->dataModel();
        if (!model)
            return;
        painter.setPen(palette().color(QPalette::Mid));
        for (int visual = 0; visual < header->count(); ++visual) {
            const int column = header->logicalIndex(visual);
            if (header->isSectionHidden(column))
                continue;
            const QRect rect(header->sectionViewportPosition(column), 0,
                             header->sectionSize(column), height());
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
            const QVariant align = model->data(model->index(0, column), Qt::TextAlignmentRole);
            const int flags = align.isValid() ? align.toInt() : int(Qt::AlignRight);
            painter.setPen(palette().color(QPalette::ButtonText));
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
    m_footer = new Footer(this);
    m_footer->hide();
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        m_footer->update();
        placeOverlays();
    });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
        m_footer->update();
        syncFrozenView();
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            &VeskGridEh::layoutChangedByUser);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &VeskGridEh::layoutChangedByUser);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer,
            qOverload<>(&QWidget::update));
}

GridHeaderView *VeskGridEh::titleHeader() const
{
    return static_cast<GridHeaderView *>(horizontalHeader());
}

QString VeskGridEh::titleCaption(int column) const
{
    return titleHeader()->levels(column).join(u'|');
}

void VeskGridEh::setFooterVisible(bool visible)
{
    m_footerVisible = visible;
    m_footer->setVisible(visible);
    if (dataModel())
        connect(dataModel(), &DataSetModel::footersChanged, m_footer, qOverload<>(&QWidget::update),
                Qt::UniqueConnection);
    updateGeometries();
}

QString VeskGridEh::footerText(int column) const
{
    return dataModel() ? dataModel()->footerText(column) : QString();
}

int VeskGridEh::footerHeight() const
{
    return m_footerVisible ? verticalHeader()->defaultSectionSize() + 2 : 0;
}

void VeskGridEh::setFrozenCols(int count)
{
    m_frozenCols = std::max(0, count);
    if (m_frozenCols == 0) {
        delete m_frozenView;
        m_frozenView = nullptr;
        return;
    }
    if (!m_frozenView && model()) {
        m_frozenView = new QTableView(this);
        m_frozenView->setObjectName(QStringLiteral("frozenColumns"));
        m_frozenView->setHorizontalHeader(new GridHeaderView(m_frozenView));
        m_frozenView->horizontalHeader()->setSectionsMovable(false);
        m_frozenView->setModel(model());
        m_frozenView->setSelectionModel(selectionModel());
        m_frozenView->setSelectionBehavior(selectionBehavior());
        m_frozenView->verticalHeader()->hide();
        m_frozenView->setFocusPolicy(Qt::NoFocus);
        m_frozenView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozenView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozenView->verticalHeader()->setDefaultSectionSize(
            verticalHeader()->defaultSectionSize());
        m_frozenView->setStyleSheet(QStringLiteral("QTableView { border: none; }"));
        connect(verticalScrollBar(), &QScrollBar::valueChanged, m_frozenView->verticalScrollBar(),
                &QScrollBar::setValue);
        connect(m_frozenView->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(),
                &QScrollBar::setValue);
        m_frozenView->show();
    }
    syncFrozenView();
}

void VeskGridEh::syncFrozenView()
{
    if (!m_frozenView)
        return;
    QHeaderView *header = horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        const int visual = header->visualIndex(column);
        m_frozenView->setColumnHidden(column,
                                      visual >= m_frozenCols || header->isSectionHidden(column));
        m_frozenView->setColumnWidth(column, header->sectionSize(column));
        m_frozenView->horizontalHeader()->moveSection(
            m_frozenView->horizontalHeader()->visualIndex(column), visual);
    }
    placeOverlays();
}

void VeskGridEh::updateGeometries()
{
    VeskGrid::updateGeometries();
    if (m_placing)
        return;
    m_placing = true;
    const QMargins margins = viewportMargins();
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

void VeskGridEh::placeOverlays()
{
    if (!m_footer)
        return; // the base class lays itself out before the footer exists
    const QRect area = viewport()->geometry();
    m_footer->setGeometry(area.left(), area.bottom() + 1, area.width(), footerHeight());
    if (!m_frozenView)
        return;
    int width = 0;
    QHeaderView *header = horizontalHeader();
    for (int visual = 0; visual < std::min(m_frozenCols, header->count()); ++visual) {
        const int column = header->logicalIndex(visual);
        if (!header->isSectionHidden(column))
            width += header->sectionSize(column);
    }
    m_frozenView->horizontalHeader()->setFixedHeight(header->height());
    m_frozenView->setGeometry(area.left(), frameWidth(), width, area.bottom() + 1 - frameWidth());
}

void VeskGridEh::sortByColumn(int column)
{
    ClientDataSet *data = dataSet();
    if (!data)
        return;
    QVariant key;
    if (Field *field = data->findField(m_keyFieldName))
        key = field->value();
    const int scroll = horizontalScrollBar()->value();
    GridRedrawOff(this);
    SortClientDataSet(*data, columnFieldName(column));
    clearSelection();
    if (key.isValid())
        data->locate(m_keyFieldName, key, LocateOptions{true, false});
    horizontalScrollBar()->setValue(scroll);
    GridRedrawOn(this);
    horizontalHeader()->viewport()->update();
}

} // namespace vesk
