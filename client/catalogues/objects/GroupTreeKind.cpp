/*
 * Maps each group tree kind to its fixed traits, and a selector code back to a kind. The traits
 * are function-local statics, so the returned references stay valid for the whole program.
 */
#include "GroupTreeKind.h"

#include "VeskError.h"

namespace vesk {

const GroupTreeTraits &groupTreeTraits(GroupTreeKind kind)
{
    // The initialisers are positional and follow GroupTreeTraits' member order. Only accounts nest
    // and pass the user.
    static const GroupTreeTraits accounts{
        0,        10,   "TfAccGroup", "dsAccGroup",
        "id_Acc", true, true,         "Движение по счетам - расширенное"};
    static const GroupTreeTraits reprs{1,         13,    "TfReprGroup", "dsReprGroup",
                                       "id_Repr", false, false,         nullptr};
    static const GroupTreeTraits manufacts{2,     12,    "TfMNGroup", "dsMNGroup", "id_Manufact",
                                           false, false, nullptr};
    static const GroupTreeTraits warehouses{3,
                                            11,
                                            "TfWHGroup",
                                            "dsWHGroup",
                                            "id_WareHouse",
                                            false,
                                            false,
                                            "Движение по складам - расширенное"};
    switch (kind) {
    case GroupTreeKind::Accounts:
        return accounts;
    case GroupTreeKind::Representatives:
        return reprs;
    case GroupTreeKind::Manufacts:
        return manufacts;
    case GroupTreeKind::Warehouses:
        // Warehouses breaks out to the return after the switch, so any value outside the enum also
        // gets the warehouse traits.
        break;
    }
    return warehouses;
}

GroupTreeKind groupTreeKindOfSelector(int selectorKind)
{
    // The codes mirror selectorKind in the traits above; an unknown code throws instead of falling
    // back to a default kind.
    switch (selectorKind) {
    case 10:
        return GroupTreeKind::Accounts;
    case 11:
        return GroupTreeKind::Warehouses;
    case 12:
        return GroupTreeKind::Manufacts;
    case 13:
        return GroupTreeKind::Representatives;
    default:
        throw VeskError(QStringLiteral("Неизвестный вид группы: %1").arg(selectorKind));
    }
}

} // namespace vesk
