#pragma once

#include <QString>

namespace vesk {

// The kinds of objects whose group trees share one implementation, and what differs per kind.
enum class GroupTreeKind { Accounts, Representatives, Manufacts, Warehouses };

struct GroupTreeTraits
{
    int tableKind;           // the kind the server's generic group methods take
    int selectorKind;        // the group selector's code (10..13)
    const char *className;   // the tree's class name, used as its object name
    const char *provider;    // the groups of one business
    const char *idField;     // the id of the objects dragged onto the tree
    bool hierarchical;       // groups nest (accounts only)
    bool passesUser;         // the provider takes @id_User
    const char *extraAction; // an additional popup command; nullptr for none
};

const GroupTreeTraits &groupTreeTraits(GroupTreeKind kind);
// The kind of a group selector code (10 accounts, 11 warehouses, 12 units, 13 representatives).
GroupTreeKind groupTreeKindOfSelector(int selectorKind);

} // namespace vesk
