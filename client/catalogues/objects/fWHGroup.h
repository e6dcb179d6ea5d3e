#pragma once

#include "fUnGroup.h"

namespace vesk {

// The group tree of warehouses.
class TfWHGroup : public TfUnGroup
{
    Q_OBJECT
public:
    explicit TfWHGroup(QWidget *parent = nullptr) : TfUnGroup(GroupTreeKind::Warehouses, parent) {}
};

} // namespace vesk
