#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

namespace vesk {

// What a node of the system objects tree stands for: a business or a kind of its objects.
struct TEObj
{
    quint8 Kind = 0;
    QVariant BsnId;
    QString Caption;
};

} // namespace vesk

Q_DECLARE_METATYPE(vesk::TEObj)
