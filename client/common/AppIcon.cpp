#include "AppIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vesk {

QImage ApplicationIconImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 64-unit grid and scaled, so every size keeps the proportions.
    painter.scale(size / 64.0, size / 64.0);

    QLinearGradient tile(0, 0, 0, 64);
    tile.setColorAt(0, QColor(0x2f, 0x7f, 0xc8));
    tile.setColorAt(1, QColor(0x1a, 0x4f, 0x8a));
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile);
    painter.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);

    // The ledger sheet with a folded corner and its ruled lines.
    QPainterPath sheet;
    sheet.moveTo(12, 10);
    sheet.lineTo(34, 10);
    sheet.lineTo(42, 18);
    sheet.lineTo(42, 52);
    sheet.lineTo(12, 52);
    sheet.closeSubpath();
    painter.setBrush(QColor(0xfa, 0xfa, 0xf5));
    painter.drawPath(sheet);
    painter.setBrush(QColor(0xc9, 0xd3, 0xdd));
    painter.drawPolygon(QPolygonF({QPointF(34, 10), QPointF(34, 18), QPointF(42, 18)}));
    painter.setPen(QPen(QColor(0x5b, 0x7a, 0x99), 2.2, Qt::SolidLine, Qt::RoundCap));
    for (qreal y : {24.0, 31.0, 38.0})
        painter.drawLine(QPointF(17, y), QPointF(37, y));

    // The crate in front of the sheet's corner.
    painter.setPen(QPen(QColor(0x8a, 0x4b, 0x0f), 1.6));
    painter.setBrush(QColor(0xf0, 0x9a, 0x2a));
    painter.drawRoundedRect(QRectF(32, 34, 22, 20), 2, 2);
    painter.drawLine(QPointF(32, 41), QPointF(54, 41));
    painter.drawLine(QPointF(43, 34), QPointF(43, 41));
    painter.end();
    return image;
}

QIcon ApplicationIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(ApplicationIconImage(size)));
    return icon;
}

} // namespace vesk
