#pragma once

#include "fObjList.h"

namespace vesk {

// The list of warehouses of a business.
class TfWHList : public TfObjList
{
    Q_OBJECT
public:
    explicit TfWHList(QWidget *parent = nullptr) : TfObjList(ObjectListKind::Warehouses, parent) {}
};

} // namespace vesk
