/*
 * Picks a currency in a grid dialog over "dsCur2" that shows a computed per-unit rate column, and
 * works out the per-unit rate of a currency row. SelectCurrency adds the provider's parameters,
 * opens the list on the given currency and, on OK, copies the id and a name from the current row.
 */
#include "CurSelectorForm.h"

#include "ClientDataSet.h"
#include "Dialogs.h"

#include <QPushButton>

namespace vesk {

double currencyRateOf(const ClientDataSet &rows)
{
    // The base currency's rate is 1 whatever its Rate and Value fields hold.
    if (rows.fieldByName(QStringLiteral("Base"))->asBoolean())
        return 1.0;
    const qint64 units = rows.fieldByName(QStringLiteral("Value"))->asInteger();
    // Rate is quoted for Value units: Rate 250 with Value 100 gives 2.5. A zero or negative Value
    // gives 0 instead of dividing.
    return units > 0 ? rows.fieldByName(QStringLiteral("Rate"))->value().toDouble() / units : 0.0;
}

TCurSelectorForm::TCurSelectorForm(QWidget *parent)
    : TGridSelector(QStringLiteral("dsCur2"),
                    {{QStringLiteral("Name"), QStringLiteral("Наименование")},
                     {QStringLiteral("ShortName"), QStringLiteral("Короткое наименование")},
                     {QStringLiteral("ISOCode"), QStringLiteral("ISO-код")},
                     {QStringLiteral("NumberCode"), QStringLiteral("Код")},
                     {QStringLiteral("UnitRate"), QStringLiteral("Курс"), QStringLiteral("0.##")}},
                    parent)
{
    setObjectName(QStringLiteral("CurSelectorForm"));
    setWindowTitle(QStringLiteral("Выбор валюты"));
    ClientDataSet *rows = dataSet();
    rows->addCalculatedField(QStringLiteral("UnitRate"), FieldType::Float);
    // This column differs from currencyRateOf: a zero Value leaves the cell Null, a negative Value
    // still divides, and the base flag is not consulted.
    rows->setOnCalcFields([](ClientDataSet &row) {
        const qint64 units = row.fieldByName(QStringLiteral("Value"))->asInteger();
        row.fieldByName(QStringLiteral("UnitRate"))
            ->setValue(
                units != 0
                    ? QVariant(row.fieldByName(QStringLiteral("Rate"))->value().toDouble() / units)
                    : QVariant());
    });
    // "Очистить" ends the dialog without a choice, like "Отмена".
    connect(addButton(QStringLiteral("Очистить")), &QPushButton::clicked, this, &QDialog::reject);
}

bool SelectCurrency(QVariant &currency, QString &name, bool shortNames, const QVariant &business,
                    QWidget *owner)
{
    TCurSelectorForm dialog(owner);
    ClientDataSet *rows = dialog.dataSet();
    // @FastAccess is added without a value, while @AvForPay is set to true.
    rows->addParam(QStringLiteral("@FastAccess"), FieldType::Boolean);
    rows->addParam(QStringLiteral("@AvForPay"), FieldType::Boolean, true);
    rows->addParam(QStringLiteral("@id_Bsn"), FieldType::Integer, business);
    dialog.openOn(QStringLiteral("Id_Currency"), currency);
    if (Dialogs::exec(dialog) != QDialog::Accepted)
        return false;
    currency = rows->fieldByName(QStringLiteral("Id_Currency"))->value();
    // shortNames chooses whether the short or the full name is written back.
    name = rows->fieldByName(shortNames ? QStringLiteral("ShortName") : QStringLiteral("Name"))
               ->asString();
    return true;
}

} // namespace vesk
