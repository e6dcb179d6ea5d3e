#pragma once

#include "VeskGrid.h"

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

Q_SIGNALS:
    // The user moved a column or changed a width (the layout is worth saving).
    void layoutChangedByUser();

protected:
    void updateGeometries() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeOverlays();
    void syncFrozenView();
    int footerHeight() const;

    class Footer;
    Footer *m_footer = nullptr;         // child
    QTableView *m_frozenView = nullptr; // child; exists while columns are frozen
    bool m_footerVisible = false;
    int m_frozenCols = 0;
    bool m_placing = false;
    QString m_keyFieldName;
};

} // namespace vesk
