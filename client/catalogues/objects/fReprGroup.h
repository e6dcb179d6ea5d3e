#pragma once

#include "fUnGroup.h"

namespace vesk {

// The group tree of representatives.
class TfReprGroup : public TfUnGroup
{
    Q_OBJECT
public:
    explicit TfReprGroup(QWidget *parent = nullptr)
        : TfUnGroup(GroupTreeKind::Representatives, parent)
    {}
};

} // namespace vesk
