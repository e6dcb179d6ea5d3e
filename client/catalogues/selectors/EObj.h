#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <memory>

namespace vesk {

// What a node of the system objects tree stands for: a business or a kind of its objects.
struct TEObj
{
    quint8 Kind = 0;
    QVariant BsnId;
    QString Caption;
};

// How a tree item holds its object: the item owns it, so a pointer to it stays valid as long
// as the item does.
using TEObjHolder = std::shared_ptr<const TEObj>;

} // namespace vesk

Q_DECLARE_METATYPE(vesk::TEObj)
