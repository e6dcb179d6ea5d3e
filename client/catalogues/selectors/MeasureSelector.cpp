/*
 * Picks a unit of measure of a business in a grid dialog over "dsMeasureGetList". SelectMeasure
 * opens it on the given measure and, on OK, writes the id and name of the current row; on cancel
 * both stay as they were.
 */
#include "MeasureSelector.h"

#include "ClientDataSet.h"
#include "Dialogs.h"

namespace vesk {

TMeasureSelector::TMeasureSelector(QWidget *parent)
    : TGridSelector(QStringLiteral("dsMeasureGetList"),
                    {{QStringLiteral("Name"), QStringLiteral("Наименование")},
                     {QStringLiteral("ShortName"), QStringLiteral("Короткое наименование")}},
                    parent)
{
    setObjectName(QStringLiteral("MeasureSelector"));
    setWindowTitle(QStringLiteral("Выбор единицы измерения"));
}

bool SelectMeasure(const QVariant &business, QVariant &measure, QString &name, QWidget *owner)
{
    TMeasureSelector dialog(owner);
    ClientDataSet *rows = dialog.dataSet();
    // The parameter has to exist before openOn, because openOn reads the list.
    rows->addParam(QStringLiteral("@id_Business"), FieldType::Integer, business);
    dialog.openOn(QStringLiteral("id_Measure"), measure);
    if (Dialogs::exec(dialog) != QDialog::Accepted)
        return false;
    measure = rows->fieldByName(QStringLiteral("id_Measure"))->value();
    name = rows->fieldByName(QStringLiteral("Name"))->asString();
    return true;
}

} // namespace vesk
