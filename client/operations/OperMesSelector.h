#pragma once

#include "GridSelector.h"

namespace vesk {

// "Выбор единицы измерения": the measures of one goods item, to change a goods line's measure.
class TOperMesSelector : public TGridSelector
{
    Q_OBJECT
public:
    explicit TOperMesSelector(QWidget *parent = nullptr);
};

// Opens the measures of the goods on the current one; true on OK with the chosen measure, its
// short name and its factor to the base measure (1 for the base measure itself).
bool SelectOperMeasure(QWidget *owner, const QVariant &goods, const QVariant &currentMeasure,
                       QVariant &measure, QString &shortName, double &factor);

} // namespace vesk
