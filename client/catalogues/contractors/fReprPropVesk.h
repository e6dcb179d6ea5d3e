#pragma once

#include "fReprProp.h"

namespace vesk {

// The short pages of a representative for the browser: type, names, address, description and
// the representatives group; saved without contractor, bank details, contacts or comments.
class TfReprPropVesk : public TfReprProp
{
    Q_OBJECT
public:
    explicit TfReprPropVesk(QWidget *parent = nullptr) : TfReprProp(false, parent) {}
};

} // namespace vesk
