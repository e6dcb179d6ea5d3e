#pragma once

#include "ReprProp.h"

namespace vesk {

// The short representative dialog of the browser's representatives page.
class TReprPropVesk : public TReprProp
{
    Q_OBJECT
public:
    explicit TReprPropVesk(QWidget *parent = nullptr);
};

// Creates (id -1) or edits a representative with the short dialog; the group and business
// are preselected. True when saved, with the id written back.
bool EditRepresentativeVesk(QVariant &id, const QVariant &group, const QVariant &business,
                            QWidget *parent = nullptr);

} // namespace vesk
