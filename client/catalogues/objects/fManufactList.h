#pragma once

#include "fObjList.h"

namespace vesk {

// The list of manufacturing units of a business.
class TfManufactList : public TfObjList
{
    Q_OBJECT
public:
    explicit TfManufactList(QWidget *parent = nullptr)
        : TfObjList(ObjectListKind::Manufacts, parent)
    {}
};

} // namespace vesk
