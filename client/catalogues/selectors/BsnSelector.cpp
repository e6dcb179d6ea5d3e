/*
 * Picks a business in a grid dialog over the provider "dsBsnByFunc", limited by the current user
 * and a function code. SelectBusiness adds both parameters, opens the list on the given business,
 * and then either takes a single row at once or runs the dialog; the answer is read from the
 * dataset's current row.
 */
#include "BsnSelector.h"

#include "ClientDataSet.h"
#include "Dialogs.h"
#include "uDM.h"

#include <QPushButton>

namespace vesk {

TBsnSelector::TBsnSelector(bool showDetach, QWidget *parent)
    : TGridSelector(QStringLiteral("dsBsnByFunc"),
                    {{QStringLiteral("Name"), QStringLiteral("Бизнес")}}, parent)
{
    setObjectName(QStringLiteral("BsnSelector"));
    setWindowTitle(QStringLiteral("Выберите бизнес"));
    setMinimumWidth(330);
    m_detach = addButton(QStringLiteral("Отцепить"));
    m_detach->setVisible(showDetach);
    // "Отцепить" closes the dialog as accepted, so SelectBusiness sees Accepted and must check
    // detached() to return a Null business instead of the current row.
    connect(m_detach, &QPushButton::clicked, this, [this] {
        m_detached = true;
        QDialog::accept();
    });
}

bool SelectBusiness(QVariant &business, QString &name, const QVariant &funcCode, QWidget *owner,
                    bool showDetach, bool autoPick)
{
    TBsnSelector dialog(showDetach, owner);
    ClientDataSet *rows = dialog.dataSet();
    rows->addParam(QStringLiteral("@id_User"), FieldType::Integer, DM->id_User);
    rows->addParam(QStringLiteral("@UID"), FieldType::Integer, funcCode);
    dialog.openOn(QStringLiteral("id_business"), business);
    // With autoPick and exactly one row the dialog is never shown, and the row that openOn left
    // current is read below.
    const bool single = autoPick && rows->recordCount() == 1;
    if (!single) {
        if (Dialogs::exec(dialog) != QDialog::Accepted)
            return false;
        if (dialog.detached()) {
            business = QVariant();
            name.clear();
            return true;
        }
    }
    business = rows->fieldByName(QStringLiteral("id_business"))->value();
    name = rows->fieldByName(QStringLiteral("Name"))->asString();
    return true;
}

} // namespace vesk
