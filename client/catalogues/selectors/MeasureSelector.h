#pragma once

#include "GridSelector.h"

namespace vesk {

// The dialog "Выбор единицы измерения".
class TMeasureSelector : public TGridSelector
{
    Q_OBJECT
public:
    explicit TMeasureSelector(QWidget *parent = nullptr);
};

// Lets the user pick a unit of measure of the business; true with id and name written.
bool SelectMeasure(const QVariant &business, QVariant &measure, QString &name,
                   QWidget *owner = nullptr);

} // namespace vesk
