/*
 * Measure choice for a goods line. The selector is a grid over "dsWMes". SelectOperMeasure gives
 * it the goods id, opens it on the current measure and, on OK, reads the chosen row.
 */
#include "OperMesSelector.h"

#include "ClientDataSet.h"
#include "Dialogs.h"

#include <QGuiApplication>
#include <QScreen>

namespace vesk {

TOperMesSelector::TOperMesSelector(QWidget *parent)
    : TGridSelector(QStringLiteral("dsWMes"),
                    {{QStringLiteral("Name"), QStringLiteral("Наименование")},
                     {QStringLiteral("ShortName"), QStringLiteral("Короткое наименование")}},
                    parent)
{
    setObjectName(QStringLiteral("OperMesSelector"));
    setWindowTitle(QStringLiteral("Выбор единицы измерения"));
    resize(420, 300);
    // The dialog is centred on the primary screen; without one it keeps its default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool SelectOperMeasure(QWidget *owner, const QVariant &goods, const QVariant &currentMeasure,
                       QVariant &measure, QString &shortName, double &factor)
{
    TOperMesSelector dialog(owner);
    ClientDataSet *rows = dialog.dataSet();
    // The parameters are added before openOn, which opens the data set with them.
    rows->addParam(QStringLiteral("@RETURN_VALUE"), FieldType::Integer);
    rows->addParam(QStringLiteral("@id_Goods"), FieldType::Integer, goods);
    dialog.openOn(QStringLiteral("id_Measure"), currentMeasure);
    if (Dialogs::exec(dialog) != QDialog::Accepted)
        return false;
    measure = rows->fieldByName(QStringLiteral("id_Measure"))->value();
    shortName = rows->fieldByName(QStringLiteral("ShortName"))->asString();
    // A row without a base measure is the base measure itself, so its factor is 1. Example: a box
    // row with Koef 12 gives factor 12.
    factor = rows->fieldByName(QStringLiteral("id_BaseMeasure"))->isNull()
        ? 1.0
        : rows->fieldByName(QStringLiteral("Koef"))->asFloat();
    return true;
}

} // namespace vesk
