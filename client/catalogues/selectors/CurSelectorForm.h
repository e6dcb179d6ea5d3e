#pragma once

#include "GridSelector.h"

namespace vesk {

// The dialog "Выбор валюты": every currency available for payments, with its rate.
class TCurSelectorForm : public TGridSelector
{
    Q_OBJECT
public:
    explicit TCurSelectorForm(QWidget *parent = nullptr);
};

// Lets the user pick a currency; true with id and (short) name written. "Очистить" and
// "Отмена" leave both as they were.
bool SelectCurrency(QVariant &currency, QString &name, bool shortNames, const QVariant &business,
                    QWidget *owner = nullptr);

// The rate per unit of the current row: 1 for the base currency, Rate / Value otherwise.
double currencyRateOf(const class ClientDataSet &rows);

} // namespace vesk
