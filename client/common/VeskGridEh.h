#pragma once

#include "VeskGrid.h"

#include <QColor>
#include <QHash>
#include <optional>

namespace vesk {

class GridHeaderView;

// The enhanced grid: multi-line merged titles, a footer line (sums or texts the model gives),
// frozen columns on the left, columns the user may move and hide, and sorting by a title
// click that keeps the current record and the horizontal scroll.
class VeskGridEh : public VeskGrid
{
    Q_OBJECT
public:
    explicit VeskGridEh(QWidget *parent = nullptr);

    GridHeaderView *titleHeader() const;
    // The full title of a column, levels joined by '|' ("Сумма|Цена"): the layout keys use it.
    QString titleCaption(int column) const;

    void setFooterVisible(bool visible);
    bool footerVisible() const { return m_footerVisible; }
    // The footer's background (invalid: the style's) and whether all its cells are bold; a
    // column's own bold footer comes from its model column.
    void setFooterEmphasis(const QColor &background, bool bold);
    QColor footerColor() const { return m_footerColor; }
    bool footerBold() const { return m_footerBold; }
    void setModel(QAbstractItemModel *model) override;
    // The footer text of a column as shown.
    QString footerText(int column) const;

    // The first columns in display order stay in place while the rest scroll.
    void setFrozenCols(int count);
    int frozenCols() const { return m_frozenCols; }

    // The field that identifies a record, kept current across a sort.
    void setKeyFieldName(const QString &name) { m_keyFieldName = name; }
    const QString &keyFieldName() const { return m_keyFieldName; }

    // Sorts by a column's field keeping the current record (what a title click does).
    void sortByColumn(int column) override;

    // A number a window keeps with a column; a negative tag keeps the column out of the
    // column settings dialog.
    void setColumnTag(int column, int tag) { m_columnTags.insert(column, tag); }
    int columnTag(int column) const { return m_columnTags.value(column, 0); }

    // The text colour of a column's title; invalid: the style's colour.
    void setTitleColor(int column, const QColor &color);
    QColor titleColor(int column) const;

    // Range selection: a drag selects a rectangle of cells, the row indicator whole rows, a
    // title clicked with Ctrl whole columns (a plain click still sorts), Ctrl+A the grid.
    void setRangeSelect(bool on);
    enum class SelectionKind { None, Rows, Rect, Columns, All };
    SelectionKind selectionKind() const;
    // The rows wholly selected, in ascending order.
    QList<int> selectedRowNumbers() const;
    // The numeric cells of visible columns in a selected rectangle, or the current cell when
    // nothing is selected; nothing for rows, columns, the whole grid or no numeric cell.
    std::optional<double> selectionSum() const;
    // The selection as text, cells separated by a tab and lines by CR LF: rows give all their
    // visible cells, a rectangle its cells, columns and the whole grid a title line, every row
    // and the footer line.
    QString selectionText() const;

Q_SIGNALS:
    // The user moved a column or changed a width (the layout is worth saving).
    void layoutChangedByUser();
    // The selection changed (for status-bar sums and enabling).
    void selectionChangedByUser();

protected:
    void updateGeometries() override;
    void resizeEvent(QResizeEvent *event) override;
    // Ctrl+C copies the selection as selectionText() gives it.
    void keyPressEvent(QKeyEvent *event) override;
    void selectionChanged(const QItemSelection &selected,
                          const QItemSelection &deselected) override;

private:
    void placeOverlays();
    void syncFrozenView();
    int footerHeight() const;
    QList<int> visibleColumnsInOrder(int left, int right) const;
    QString cellText(int row, int column) const;

    class Footer;
    Footer *m_footer = nullptr;         // child
    QTableView *m_frozenView = nullptr; // child; exists while columns are frozen
    bool m_footerVisible = false;
    QColor m_footerColor;
    bool m_footerBold = false;
    int m_frozenCols = 0;
    bool m_placing = false;
    bool m_rangeSelect = false;
    QHash<int, int> m_columnTags;
    QString m_keyFieldName;
};

} // namespace vesk
