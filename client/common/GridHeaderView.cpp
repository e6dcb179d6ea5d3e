/*
 * Draws multi-line column titles for the data grids. levels() reads each column's title parts from
 * the model, levelCount() takes the deepest visible one, and sizeHint() makes room for that many
 * lines. paintEvent() walks the visible columns in display order one level at a time. It paints a
 * shared band over neighbours whose upper parts match, and each column's own cell from its last
 * level down to the bottom, with the model's sort marker and the colour kept by setTitleColor().
 */
#include "GridHeaderView.h"

#include "ClientDataSet.h" // before the model: its QPointer needs the full class
#include "DataSetModel.h"

#include <QPainter>
#include <QStyleOptionHeader>

namespace vesk {

GridHeaderView::GridHeaderView(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    // Sections react to clicks and can be dragged to another display position; the current column
    // is not highlighted.
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
}

QStringList GridHeaderView::levels(int logicalIndex) const
{
    if (!model())
        return {};
    const QVariant titled =
        model()->headerData(logicalIndex, Qt::Horizontal, DataSetModel::TitleLevelsRole);
    QStringList list = titled.toStringList();
    // Without the role the display text is split on '|': "Сумма|Цена" gives two levels, and an
    // empty text still gives one empty level.
    if (list.isEmpty())
        list = model()->headerData(logicalIndex, Qt::Horizontal).toString().split(u'|');
    return list;
}

int GridHeaderView::levelCount() const
{
    // At least one line even with no visible column, so the line height in paintEvent is never a
    // division by zero.
    int most = 1;
    for (int i = 0; i < count(); ++i) {
        if (!isSectionHidden(i))
            most = std::max<int>(most, int(levels(i).size()));
    }
    return most;
}

int GridHeaderView::lineHeight() const
{
    // Six pixels of padding around one line of text.
    return fontMetrics().height() + 6;
}

QSize GridHeaderView::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    // Never lower than the style's own hint; three levels with a 14-pixel font ask for (14 + 6) *
    // 3 = 60 pixels.
    size.setHeight(std::max(size.height(), lineHeight() * levelCount()));
    return size;
}

void GridHeaderView::setTitleColor(int logicalIndex, const QColor &color)
{
    if (color.isValid())
        m_titleColors.insert(logicalIndex, color);
    else
        m_titleColors.remove(logicalIndex);
    // Repaints at once, since paintEvent looks the colours up on each paint.
    viewport()->update();
}

void GridHeaderView::paintCell(QPainter &painter, const QRect &rect, const QString &text,
                               int marker, bool clickable, const QColor &color) const
{
    QStyleOptionHeader option;
    initStyleOption(&option);
    if (color.isValid())
        option.palette.setColor(QPalette::ButtonText, color);
    option.rect = rect;
    option.text = text;
    option.textAlignment = Qt::AlignCenter;
    option.section = 0;
    option.state = QStyle::State_Enabled | QStyle::State_Horizontal;
    if (clickable)
        option.state |= QStyle::State_Raised;
    // The model's marker: 1 draws an up arrow, 2 a down arrow, any other value none.
    option.sortIndicator = marker == 2   ? QStyleOptionHeader::SortDown
                           : marker == 1 ? QStyleOptionHeader::SortUp
                                         : QStyleOptionHeader::None;
    style()->drawControl(QStyle::CE_Header, &option, &painter, this);
}

void GridHeaderView::paintEvent(QPaintEvent *)
{
    if (!model())
        return;
    QPainter painter(viewport());
    const int total = levelCount();
    // Lines share the real height evenly: 60 pixels and three levels give 20 each.
    const int line = std::max(1, height() / total);
    // Visible columns in display order with their titles.
    QList<int> order;
    QList<QStringList> titles;
    for (int visual = 0; visual < count(); ++visual) {
        const int logical = logicalIndex(visual);
        // Hidden and zero-width columns are left out, so the columns on either side of a hidden
        // one can still share a band.
        if (isSectionHidden(logical) || sectionSize(logical) <= 0)
            continue;
        order.append(logical);
        titles.append(levels(logical));
    }
    for (int level = 0; level < total; ++level) {
        for (int i = 0; i < order.size();) {
            const QStringList &title = titles.at(i);
            // This column's own cell began on an upper line and already covers this one.
            if (level >= title.size()) {
                ++i;
                continue;
            }
            const int x = sectionViewportPosition(order.at(i));
            if (level == title.size() - 1) {
                // The column's own cell reaches down to the bottom line.
                const int marker =
                    model()
                        ->headerData(order.at(i), Qt::Horizontal, DataSetModel::SortMarkerRole)
                        .toInt();
                // The height is the rest of the header, so a one-level title next to three-level
                // ones fills all three lines.
                const QRect rect(x, level * line, sectionSize(order.at(i)),
                                 height() - level * line);
                paintCell(painter, rect, title.at(level), marker, sectionsClickable(),
                          m_titleColors.value(order.at(i)));
                ++i;
                continue;
            }
            // A band shared by the following columns whose titles begin the same way.
            int width = sectionSize(order.at(i));
            int j = i + 1;
            // Only following columns with a deeper title and the same parts up to this level join:
            // "Сумма|Цена" and "Сумма|Кол" share one "Сумма" band, and a plain "Сумма" beside them
            // does not join it.
            while (j < order.size() && titles.at(j).size() > level + 1 &&
                   titles.at(j).mid(0, level + 1) == title.mid(0, level + 1)) {
                width += sectionSize(order.at(j));
                ++j;
            }
            // Bands carry no sort marker and are drawn unraised.
            paintCell(painter, QRect(x, level * line, width, line), title.at(level), 0, false);
            // The joined columns are skipped on this line; each gets its own cells on the lines
            // below.
            i = j;
        }
    }
}

} // namespace vesk
