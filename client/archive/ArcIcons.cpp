/*
 * Makes the small row pictures: a 14 by 14 coloured tile with a white letter for each kind of
 * operation or object, and a green tick for the visa. Every picture is painted on first use and
 * then reused from one shared cache, keyed by picture kind. IconColumnDelegate lets the style
 * paint an empty cell (background, selection, focus) and then draws the picture that its function
 * returns for the cell's raw value.
 */
#include "ArcIcons.h"

#include "DataSetModel.h"

#include <QHash>
#include <QPainter>

namespace vesk {

namespace {

// Paints a 14 by 14 rounded tile filled with the colour, with an edge 40 percent darker, and the
// letter centred on it in 10-pixel bold white.
QPixmap tile(const QString &letter, const QColor &colour)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(colour.darker(140));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 13, 13), 3, 3);
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 14, 14), Qt::AlignCenter, letter);
    return pixmap;
}

// Pictures are made once per kind and kept: a big list paints them thousands of times.
QPixmap cached(const QString &key, const std::function<QPixmap()> &make)
{
    // One cache for all pictures for the whole program run, so the keys of each function must not
    // collide ("oper…", "object…", "visa").
    static QHash<QString, QPixmap> pixmaps;
    auto it = pixmaps.find(key);
    if (it == pixmaps.end())
        it = pixmaps.insert(key, make());
    return *it;
}

} // namespace

// Kinds missing from the table get a null pixmap, and nothing is cached for them.
QPixmap OperKindIcon(int operVid)
{
    struct Look { const char *letter; QColor colour; };
    static const QHash<int, Look> looks{
        {0, {"П", QColor(128, 128, 128)}}, {1, {"С", QColor(40, 110, 180)}},
        {2, {"Ф", QColor(30, 140, 60)}},   {3, {"У", QColor(150, 90, 170)}},
        {4, {"З", QColor(200, 120, 20)}},  {201, {"Р", QColor(190, 50, 50)}},
    };
    const auto it = looks.find(operVid);
    if (it == looks.end())
        return QPixmap();
    // The key carries the kind number, so each kind is painted once, on its first request; the
    // lambda only runs on a cache miss.
    return cached(QStringLiteral("oper%1").arg(operVid),
                  [&] { return tile(QString::fromUtf8(it->letter), it->colour); });
}

QPixmap ObjectKindIcon(int type)
{
    struct Look { const char *letter; QColor colour; };
    // Warehouses and manufacturing units share one picture, and so do the groups (11 to 14).
    static const QHash<int, Look> looks{
        {1, {"Б", QColor(90, 90, 160)}},  {2, {"$", QColor(30, 140, 60)}},
        {3, {"С", QColor(40, 110, 180)}}, {4, {"С", QColor(40, 110, 180)}},
        {5, {"К", QColor(200, 120, 20)}}, {6, {"Т", QColor(120, 120, 60)}},
        {7, {"П", QColor(150, 90, 170)}}, {8, {"Т", QColor(160, 60, 60)}},
        {9, {"П", QColor(110, 60, 130)}}, {10, {"Е", QColor(100, 100, 100)}},
        {11, {"Г", QColor(60, 130, 130)}}, {12, {"Г", QColor(60, 130, 130)}},
        {13, {"Г", QColor(60, 130, 130)}}, {14, {"Г", QColor(60, 130, 130)}},
    };
    const auto it = looks.find(type);
    if (it == looks.end())
        return QPixmap();
    // Kinds with identical looks share one cache entry. For example, 4 is stored under "object3",
    // and 12, 13 and 14 under "object11"; 11 and every other kind use their own number.
    const int shared = type == 4 ? 3 : (type > 11 && type <= 14 ? 11 : type);
    return cached(QStringLiteral("object%1").arg(shared),
                  [&] { return tile(QString::fromUtf8(it->letter), it->colour); });
}

QPixmap VisaIcon()
{
    // The tick is a three-point polyline with round caps and joins, drawn with a 2.2-pixel pen
    // inside the 14 by 14 square.
    return cached(QStringLiteral("visa"), [] {
        QPixmap pixmap(14, 14);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(20, 140, 40), 2.2, Qt::SolidLine, Qt::RoundCap,
                            Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(2, 7.5), QPointF(5.5, 11), QPointF(12, 3)}));
        return pixmap;
    });
}

IconColumnDelegate::IconColumnDelegate(Picture picture, QObject *parent)
    : QStyledItemDelegate(parent), m_picture(std::move(picture))
{
}

void IconColumnDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    // Works on a copy with the text and icon removed, so the style still draws the cell's
    // background, selection and focus, but not the value as text.
    QStyleOptionViewItem cleared = option;
    initStyleOption(&cleared, index);
    cleared.text.clear();
    cleared.icon = QIcon();
    option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &cleared, painter,
                                        option.widget);
    // The picture function gets the unformatted value from RawValueRole, not the display text; a
    // null pixmap leaves the cell empty.
    const QPixmap pixmap = m_picture(index.data(DataSetModel::RawValueRole));
    if (!pixmap.isNull())
        painter->drawPixmap(option.rect.topLeft() + QPoint(2, 1), pixmap);
}

} // namespace vesk
