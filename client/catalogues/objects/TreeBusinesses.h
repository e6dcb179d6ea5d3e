#pragma once

#include "uDM.h"

#include <QVariant>

namespace vesk {

// The businesses a group tree built for "every business" (-13) spreads over: those open to
// the user for the function (-1: for any function). A single business needs no node of its
// own; its groups fill the top level.
struct TreeBusinesses
{
    TBsnList list;
    bool ownNodes = false; // each business's groups go under a node of the business
};

TreeBusinesses LoadTreeBusinesses(const QVariant &funcCode);

} // namespace vesk
