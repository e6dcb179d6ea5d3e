#pragma once

#include <QPixmap>
#include <QStyledItemDelegate>
#include <functional>

namespace vesk {

// Small pictures of the archive and the reassignments: a letter on a coloured tile for each
// kind of operation or object, and the visa mark. A null pixmap when the kind has none.
QPixmap OperKindIcon(int operVid);
QPixmap ObjectKindIcon(int type);
QPixmap VisaIcon();

// A grid column that shows a picture instead of its text, drawn 2 pixels from the left and
// 1 from the top of the cleared cell; picture() gets the cell's raw value.
class IconColumnDelegate : public QStyledItemDelegate
{
public:
    using Picture = std::function<QPixmap(const QVariant &value)>;
    IconColumnDelegate(Picture picture, QObject *parent);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    Picture m_picture;
};

} // namespace vesk
