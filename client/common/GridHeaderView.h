#pragma once

#include <QColor>
#include <QHash>
#include <QHeaderView>

namespace vesk {

// The column titles of the data grids: a title "Сумма|Цена" takes two lines, and neighbouring
// columns that share the upper levels of their titles share one merged cell there. The lowest
// cell of each column shows the sort marker the model gives.
class GridHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit GridHeaderView(QWidget *parent = nullptr);

    // The title levels of a column (the model's TitleLevelsRole, else its display text).
    QStringList levels(int logicalIndex) const;
    int levelCount() const;
    // The text colour of a column's own title cell; invalid: the style's colour.
    void setTitleColor(int logicalIndex, const QColor &color);
    QColor titleColor(int logicalIndex) const { return m_titleColors.value(logicalIndex); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintCell(QPainter &painter, const QRect &rect, const QString &text, int marker,
                   bool clickable, const QColor &color = {}) const;
    int lineHeight() const;

    QHash<int, QColor> m_titleColors;
};

} // namespace vesk
