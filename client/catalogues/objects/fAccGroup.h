#pragma once

#include "fUnGroup.h"

namespace vesk {

// The group tree of accounts; groups nest, and a group selector can grey one sub-tree.
class TfAccGroup : public TfUnGroup
{
    Q_OBJECT
public:
    explicit TfAccGroup(QWidget *parent = nullptr) : TfUnGroup(GroupTreeKind::Accounts, parent) {}
};

} // namespace vesk
