#pragma once

#include <QString>
#include <QVariant>

namespace vesk {

// The object a selector starts on and hands back.
struct TSelectedObj
{
    QVariant BsnId;
    QString BsnName;
    QVariant ObjId;
    QString ObjName;
    quint8 Kind = 0;
    QVariant ParentName;
    QVariant ParentId;
};

// Kind codes of the system objects.
enum ObjKind : quint8 {
    KindBusiness = 1,
    KindAccounts = 2,
    KindWarehouses = 3,
    KindManufacts = 4,
    KindContractors = 5,
    KindRepresentative = 7,
    KindGoods = 8,
    KindRepresentatives = 9,
};

using KindSet = quint16; // bit n stands for kind n

constexpr bool hasKind(KindSet set, int kind)
{
    return kind >= 0 && kind < 16 && (set & (1u << kind)) != 0;
}

} // namespace vesk
