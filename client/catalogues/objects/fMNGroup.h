#pragma once

#include "fUnGroup.h"

namespace vesk {

// The group tree of manufacturing units.
class TfMNGroup : public TfUnGroup
{
    Q_OBJECT
public:
    explicit TfMNGroup(QWidget *parent = nullptr) : TfUnGroup(GroupTreeKind::Manufacts, parent) {}
};

} // namespace vesk
