#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <memory>

namespace vesk {

// What a group tree node stands for: a group of one business or one of the special nodes
// (-1 objects without a group, -2 all objects).
struct TNodeObj
{
    int GroupId = -2;
    QString Name;
    int Cnt = 0;
    QVariant BsnId;
    bool ShowInRoot = false;
    QVariant PID;        // nested groups only
    bool Greyed = false; // nested groups only: the excluded group and its sub-tree
};

// How a tree item holds its node object: the item owns it, so a pointer to it stays valid as
// long as the item does.
using TNodeObjHolder = std::shared_ptr<const TNodeObj>;

} // namespace vesk
Q_DECLARE_METATYPE(vesk::TNodeObj)
