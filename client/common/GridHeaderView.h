#pragma once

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
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintCell(QPainter &painter, const QRect &rect, const QString &text, int marker,
                   bool clickable) const;
    int lineHeight() const;
};

} // namespace vesk
