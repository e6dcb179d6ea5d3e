#pragma once

#include "TfObjList.h"

namespace vesk {

// The list of warehouses of a business.
class TfWHList : public TfObjList
{
    Q_OBJECT
public:
    explicit TfWHList(QWidget *parent = nullptr) : TfObjList(ObjectListKind::Warehouses, parent) {}
};

} // namespace vesk
