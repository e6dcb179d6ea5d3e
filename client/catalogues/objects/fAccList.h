#pragma once

#include "fObjList.h"

namespace vesk {

// The list of accounts of a business.
class TfAccList : public TfObjList
{
    Q_OBJECT
public:
    explicit TfAccList(QWidget *parent = nullptr) : TfObjList(ObjectListKind::Accounts, parent) {}
};

} // namespace vesk
