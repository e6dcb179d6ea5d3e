#pragma once

#include "GroupTreeKind.h"

namespace vesk {

// The kinds of the simple object lists and what differs between them.
enum class ObjectListKind { Accounts, Warehouses, Manufacts };

struct ObjectListTraits
{
    const char *className;
    const char *dataSetName;
    const char *provider;
    const char *idField;
    const char *groupField;
    GroupTreeKind groupKind;
    const char *firstColumn; // its filter label adds a colon
    bool passesUser;         // @id_User is set when loading
    const char *locateMethod;
    int nameBoxKind;
    const char *addCaption;
    const char *editCaption;
    const char *addMethod;
    const char *editMethod;
    bool groupRequiredForPpp; // a restricted user adds only into a group open to them
    bool deleteOnToolBar;
    bool deleteRereads;        // "Удалить" only re-reads the list
    bool setGroupNeedsEditing; // "Поместить в группу" is off in selection mode
    bool hasCard;              // "Карточка счета"
};

const ObjectListTraits &objectListTraits(ObjectListKind kind);

} // namespace vesk
