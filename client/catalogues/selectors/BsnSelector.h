#pragma once

#include "GridSelector.h"

namespace vesk {

// The dialog "Выберите бизнес": the businesses open to the user for a function.
class TBsnSelector : public TGridSelector
{
    Q_OBJECT
public:
    explicit TBsnSelector(bool showDetach, QWidget *parent = nullptr);

    QPushButton *detachButton() const { return m_detach; }
    bool detached() const { return m_detached; }

private:
    QPushButton *m_detach = nullptr;
    bool m_detached = false;
};

// Lets the user pick a business; with autoPick and exactly one business it is taken at once.
// "Отцепить" confirms with a Null business and an empty name.
bool SelectBusiness(QVariant &business, QString &name, const QVariant &funcCode,
                    QWidget *owner = nullptr, bool showDetach = true, bool autoPick = false);

} // namespace vesk
