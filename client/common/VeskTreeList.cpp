/*
 * Builds a tree of text rows that can own one database object per node, show formatted numbers in
 * masked columns, draw band captions above groups of column titles, total chosen columns in a
 * footer strip and print itself across pages. A node keeps a raw pointer to its object in an item
 * role while m_objects owns the object, so clearNodes drops both together. Masked columns keep the
 * number in a second role beside the formatted text; footer sums and nodeValue read that role. The
 * header, footer and printout all take columns from shownColumns, so they follow the header's
 * visual order and hidden state.
 */
#include "VeskTreeList.h"

#include "DBObj.h"
#include "FormatTools.h"
#include "VeskError.h"

#include <QHeaderView>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// Roles above Qt::UserRole: the object pointer sits on column 0, the numeric value on each masked
// column.
constexpr int kObjectRole = Qt::UserRole + 100;
constexpr int kValueRole = Qt::UserRole + 101;

// Logical columns in the order the user sees them, hidden ones left out.
QList<int> shownColumns(const QHeaderView &header)
{
    QList<int> columns;
    for (int visual = 0; visual < header.count(); ++visual) {
        const int logical = header.logicalIndex(visual);
        if (!header.isSectionHidden(logical))
            columns << logical;
    }
    return columns;
}

// The column titles with the bands above them, in the upper half of the header.
class BandedHeader : public QHeaderView
{
public:
    explicit BandedHeader(VeskTreeList *tree) : QHeaderView(Qt::Horizontal, tree), m_tree(tree)
    {
        // Bands take consecutive logical columns, so sections are kept from moving away from their
        // band.
        setSectionsMovable(false);
    }

    QSize sizeHint() const override
    {
        // With bands the header is twice its usual height: bands in the upper half, titles in the
        // lower.
        QSize size = QHeaderView::sizeHint();
        if (!m_tree->bands().isEmpty())
            size.setHeight(size.height() * 2);
        return size;
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        QRect titles = rect;
        // Titles go in the lower half only, leaving the upper half for the bands drawn in
        // paintEvent.
        if (!m_tree->bands().isEmpty())
            titles.setTop(rect.top() + rect.height() / 2);
        QHeaderView::paintSection(painter, titles, logicalIndex);
    }

    void paintEvent(QPaintEvent *event) override
    {
        QHeaderView::paintEvent(event);
        const QList<TreeBand> &bands = m_tree->bands();
        if (bands.isEmpty())
            return;
        QPainter painter(viewport());
        const int height = viewport()->height() / 2;
        int first = 0;
        // Bands take consecutive logical columns in list order: bands of 2 and 3 columns cover
        // columns 0–1 and 2–4. A band whose columns are all hidden or beyond the header's count
        // leaves left >= right and is skipped.
        for (const TreeBand &band : bands) {
            int left = INT_MAX;
            int right = INT_MIN;
            for (int c = first; c < first + band.columnCount && c < count(); ++c) {
                if (isSectionHidden(c))
                    continue;
                left = std::min(left, sectionViewportPosition(c));
                right = std::max(right, sectionViewportPosition(c) + sectionSize(c));
            }
            first += band.columnCount;
            if (left >= right)
                continue;
            QStyleOptionHeader option;
            initStyleOption(&option);
            option.rect = QRect(left, 0, right - left, height);
            option.text = band.caption;
            option.textAlignment = Qt::AlignCenter;
            option.position = QStyleOptionHeader::Middle;
            if (band.colour.isValid())
                option.palette.setColor(QPalette::Button, band.colour);
            style()->drawControl(QStyle::CE_Header, &option, &painter, this);
        }
    }

private:
    VeskTreeList *m_tree; // the owner
};

} // namespace

// The footer row under the columns, painted along the header's sections.
class VeskTreeList::Footer : public QWidget
{
public:
    explicit Footer(VeskTreeList *tree) : QWidget(tree), m_tree(tree) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().button());
        const QHeaderView *header = m_tree->header();
        // Converts header viewport positions into footer positions, since the footer sits beside
        // the viewport as a child of the tree.
        const int offset = m_tree->viewport()->x() - x();
        QFont bold = font();
        bold.setBold(true);
        painter.setFont(bold);
        // Every shown column gets a framed cell; only summed columns get text, bold and
        // right-aligned.
        for (const int column : shownColumns(*header)) {
            const QRect cell(offset + header->sectionViewportPosition(column), 0,
                             header->sectionSize(column), height());
            painter.setPen(palette().mid().color());
            painter.drawRect(cell.adjusted(0, 0, -1, -1));
            painter.setPen(palette().buttonText().color());
            painter.drawText(cell.adjusted(4, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
                             m_tree->footerText(column));
        }
    }

private:
    VeskTreeList *m_tree; // the owner
};

VeskTreeList::VeskTreeList(QWidget *parent) : QTreeWidget(parent)
{
    setHeader(new BandedHeader(this));
    // Uniform heights let the view place rows without measuring each item.
    setUniformRowHeights(true);
    m_footer = new Footer(this);
    m_footer->hide();
    // Footer totals come from item data, so each model change repaints the footer, but only while
    // it is shown.
    const auto refresh = [this] {
        if (m_footerVisible)
            m_footer->update();
    };
    connect(model(), &QAbstractItemModel::dataChanged, this, refresh);
    connect(model(), &QAbstractItemModel::rowsInserted, this, refresh);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, refresh);
    connect(model(), &QAbstractItemModel::modelReset, this, refresh);
    // Resized or moved sections move the footer cells.
    connect(header(), &QHeaderView::sectionResized, m_footer, [this] { m_footer->update(); });
    connect(header(), &QHeaderView::geometriesChanged, m_footer, [this] { m_footer->update(); });
}

VeskTreeList::~VeskTreeList() = default;

QTreeWidgetItem *VeskTreeList::addNode(QTreeWidgetItem *parent, const QStringList &texts,
                                       std::unique_ptr<TDBObj> object)
{
    auto *node = parent ? new QTreeWidgetItem(parent, texts) : new QTreeWidgetItem(this, texts);
    // The object stays in m_objects until clearNodes or the tree's destruction; only its address
    // goes into the node.
    if (object) {
        node->setData(0, kObjectRole, QVariant::fromValue<void *>(object.get()));
        m_objects.push_back(std::move(object));
    }
    return node;
}

TDBObj *VeskTreeList::nodeObject(const QTreeWidgetItem *node) const
{
    // nullptr for a null node or a node without an object.
    return node ? static_cast<TDBObj *>(node->data(0, kObjectRole).value<void *>()) : nullptr;
}

void VeskTreeList::clearNodes()
{
    // Items go first, so no node still points to an object as it is freed.
    clear();
    m_objects.clear();
}

QTreeWidgetItem *VeskTreeList::findNodeById(const QVariant &id) const
{
    // Walks every node depth first, hidden and collapsed ones included, and returns the first
    // whose object's ID equals id, or nullptr.
    for (QTreeWidgetItemIterator it(const_cast<VeskTreeList *>(this)); *it; ++it) {
        const TDBObj *object = nodeObject(*it);
        if (object && object->ID == id)
            return *it;
    }
    return nullptr;
}

void VeskTreeList::setBands(const QList<TreeBand> &bands)
{
    m_bands = bands;
    // The header's size hint depends on whether bands exist, so header and view geometry are
    // redone and the band row repainted.
    header()->updateGeometry();
    updateGeometries();
    header()->viewport()->update();
}

int VeskTreeList::bandOfColumn(int column) const
{
    int first = 0;
    // With bands of 2 and 3 columns, column 3 is in band 1 and column 5 in none (-1).
    for (int b = 0; b < m_bands.size(); ++b) {
        if (column >= first && column < first + m_bands[b].columnCount)
            return b;
        first += m_bands[b].columnCount;
    }
    return -1;
}

void VeskTreeList::setColumnMask(int column, const QString &format)
{
    // An empty format unmasks the column, so its cells go back to plain text.
    if (format.isEmpty())
        m_masks.remove(column);
    else
        m_masks.insert(column, format);
}

void VeskTreeList::setNodeValue(QTreeWidgetItem *node, int column, const QVariant &value)
{
    const auto mask = m_masks.constFind(column);
    if (mask == m_masks.cend()) {
        node->setText(column, value.isNull() ? QString() : value.toString());
        return;
    }
    // Invalid, null or blank-string values count as empty: the value role is cleared and the cell
    // shows no text.
    const bool empty =
        !value.isValid() || value.isNull() ||
        (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty());
    node->setData(column, kValueRole, empty ? QVariant() : QVariant(value.toDouble()));
    // Cleared first: the item takes a text equal in number to what it holds (12.5 and "12.50")
    // for no change at all.
    node->setData(column, Qt::DisplayRole, QVariant());
    node->setText(column, empty ? QString() : FormatFloat(*mask, value.toDouble()));
    node->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
}

QVariant VeskTreeList::nodeValue(const QTreeWidgetItem *node, int column) const
{
    // Unmasked columns give their text; masked ones the stored number, or an invalid QVariant for
    // an empty cell.
    if (!isColumnMasked(column))
        return node->text(column);
    return node->data(column, kValueRole);
}

void VeskTreeList::setFooterVisible(bool visible)
{
    m_footerVisible = visible;
    m_footer->setVisible(visible);
    updateGeometries();
}

void VeskTreeList::setColumnFooterSum(int column, bool sum)
{
    if (sum)
        m_footerSums.insert(column);
    else
        m_footerSums.remove(column);
    m_footer->update();
}

std::optional<double> VeskTreeList::footerSum(int column) const
{
    // Columns not set to sum give no total, so footerText leaves them blank.
    if (!m_footerSums.contains(column))
        return std::nullopt;
    double sum = 0;
    // Only visible top-level nodes count; children are not added. Top-level values 10, 5 (hidden)
    // and empty give 10.
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem *node = topLevelItem(i);
        const QVariant value =
            isColumnMasked(column) ? node->data(column, kValueRole) : QVariant(node->text(column));
        if (!node->isHidden() && value.isValid() && !value.isNull())
            sum += value.toDouble();
    }
    return sum;
}

QString VeskTreeList::footerText(int column) const
{
    const std::optional<double> sum = footerSum(column);
    if (!sum)
        return {};
    // Formatted with the column's mask, or with 0.## when the column is unmasked.
    return FormatFloat(m_masks.value(column, QStringLiteral("0.##")), *sum);
}

void VeskTreeList::updateGeometries()
{
    QTreeWidget::updateGeometries();
    // The base class lays out during construction, before the footer exists.
    if (!m_footer)
        return;
    if (!m_footerVisible) {
        return;
    }
    // The footer is one font line plus 8 pixels high, and the viewport gives up that much at its
    // bottom.
    const int height = fontMetrics().height() + 8;
    const QMargins margins = viewportMargins();
    if (margins.bottom() != height)
        setViewportMargins(margins.left(), margins.top(), margins.right(), height);
    const QRect area = viewport()->geometry();
    m_footer->setGeometry(area.left(), area.bottom() + 1, area.width(), height);
    // Raised so the footer stays above the viewport and the scroll bars.
    m_footer->raise();
    m_footer->update();
}

int VeskTreeList::print(QPagedPaintDevice &device, const QString &title) const
{
    // Every node with its depth, parents before children.
    std::vector<std::pair<const QTreeWidgetItem *, int>> nodes;
    std::vector<std::pair<const QTreeWidgetItem *, int>> pending;
    // Pushed in reverse so nodes pop in display order: a parent, then its children first to last.
    // A hidden node drops out with its whole subtree; collapsed nodes are still printed.
    for (int i = topLevelItemCount() - 1; i >= 0; --i)
        pending.emplace_back(topLevelItem(i), 0);
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (node->isHidden())
            continue;
        nodes.emplace_back(node, depth);
        for (int i = node->childCount() - 1; i >= 0; --i)
            pending.emplace_back(node->child(i), depth + 1);
    }

    QPainter painter;
    if (!painter.begin(&device))
        throw VeskError(QStringLiteral("Не удалось начать печать"));
    const QRectF page(0, 0, device.width(), device.height());
    QFont text = font();
    text.setPointSizeF(8);
    QFont bold = text;
    bold.setBold(true);
    QFont heading = text;
    heading.setPointSizeF(11);
    heading.setBold(true);
    const QFontMetricsF metrics(text, &device);
    // Rows are 1.4 text lines high, rounded up to a whole device unit.
    const double rowHeight = std::ceil(metrics.height() * 1.4);
    const double pad = metrics.averageCharWidth() * 0.6;
    const QStringList titleLines = title.split(u'\n');
    const double titleHeight =
        titleLines.size() * QFontMetricsF(heading, &device).height() * 1.3 + rowHeight * 0.5;

    const QList<int> columns = shownColumns(*header());
    double total = 0;
    // Widths are shared over the page in proportion to the screen widths, each at least 1:
    // sections of 100 and 300 on a 2000-unit page give 500 and 1500.
    for (const int column : columns)
        total += std::max(1, header()->sectionSize(column));
    QList<double> widths;
    for (const int column : columns)
        widths << page.width() * std::max(1, header()->sectionSize(column)) / total;
    const double indent = metrics.averageCharWidth() * 2;

    const int headRows = m_bands.isEmpty() ? 1 : 2;
    // Room for rows: the page minus the title, the header rows and 1.5 rows at the bottom, where
    // the page number goes.
    const double body = page.height() - titleHeight - headRows * rowHeight - rowHeight * 1.5;
    const int perPage = std::max(1, int(body / rowHeight));
    const int lines = int(nodes.size()) + (m_footerVisible ? 1 : 0);
    // The footer counts as one more line; pages rounds up, so 45 lines at 20 per page give 3
    // pages, and an empty tree still prints one page.
    const int pages = std::max(1, (lines + perPage - 1) / perPage);

    // Draws a framed cell and elides the text to fit; shift indents it past the padding.
    const auto cell = [&](double x, double y, double width, const QString &value, int align,
                          const QFont &font, double shift = 0) {
        const QRectF box(x, y, width, rowHeight);
        painter.setPen(Qt::black);
        painter.drawRect(box);
        painter.setFont(font);
        const QRectF inner = box.adjusted(pad + shift, 0, -pad, 0);
        const QString shown =
            QFontMetricsF(font, &device).elidedText(value, Qt::ElideRight, inner.width());
        painter.drawText(inner, align | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    };

    int line = 0;
    for (int p = 0; p < pages; ++p) {
        if (p > 0 && !device.newPage())
            throw VeskError(QStringLiteral("Не удалось начать новую страницу печати"));
        painter.setFont(heading);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, 0, page.width(), titleHeight), Qt::AlignHCenter | Qt::AlignTop,
                         title);
        double y = titleHeight;
        if (!m_bands.isEmpty()) {
            double x = 0;
            int b = -1;
            double bandLeft = 0;
            // Runs one step past the last column with band -2 so the last run of same-band columns
            // is flushed; columns in no band (-1) get no caption cell.
            for (int i = 0; i <= columns.size(); ++i) {
                const int band = i < columns.size() ? bandOfColumn(columns[i]) : -2;
                if (band != b) {
                    if (i > 0 && b >= 0)
                        cell(bandLeft, y, x - bandLeft, m_bands[b].caption, Qt::AlignHCenter, bold);
                    b = band;
                    bandLeft = x;
                }
                if (i < columns.size())
                    x += widths[i];
            }
            y += rowHeight;
        }
        double x = 0;
        for (int i = 0; i < columns.size(); ++i) {
            // Titles repeat on every page.
            cell(x, y, widths[i], headerItem()->text(columns[i]), Qt::AlignHCenter, bold);
            x += widths[i];
        }
        y += rowHeight;
        // line carries over between pages, so each page continues where the previous stopped.
        for (int n = 0; n < perPage && line < lines; ++n, ++line) {
            x = 0;
            const bool footer = line >= int(nodes.size());
            for (int i = 0; i < columns.size(); ++i) {
                const int column = columns[i];
                if (footer) {
                    // The first cell holds a fixed total label, the others the footer sums.
                    cell(x, y, widths[i], i == 0 ? QStringLiteral("Итого") : footerText(column),
                         i == 0 ? Qt::AlignLeft : Qt::AlignRight, bold);
                } else {
                    const auto [node, depth] = nodes[size_t(line)];
                    // Depth indents only the first shown column.
                    const double shift = i == 0 ? depth * indent : 0;
                    const int align = isColumnMasked(column) ? Qt::AlignRight : Qt::AlignLeft;
                    const QFont &font = node->font(column).bold() ? bold : text;
                    cell(x, y, widths[i], node->text(column), align, font, shift);
                }
                x += widths[i];
            }
            y += rowHeight;
        }
        painter.setFont(text);
        // Page number and page count in the bottom row reserved for it.
        painter.drawText(QRectF(0, page.height() - rowHeight, page.width(), rowHeight),
                         Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("Страница %1 из %2").arg(p + 1).arg(pages));
    }
    painter.end();
    // Returns the number of pages printed.
    return pages;
}

} // namespace vesk
