/*
 * Loads the user's businesses for a function (null or -1 means any). ownNodes is false only when
 * exactly one business comes back.
 */
#include "TreeBusinesses.h"

namespace vesk {

TreeBusinesses LoadTreeBusinesses(const QVariant &funcCode)
{
    TreeBusinesses businesses;
    const bool anyFunction = funcCode.isNull() || funcCode.toInt() == -1;
    DM->LoadBusinessList(businesses.list, DM->id_User, anyFunction ? QVariant() : funcCode);
    businesses.ownNodes = businesses.list.size() != 1;
    return businesses;
}

} // namespace vesk
