/*
 * Asks for the name and group of an object of a given kind. The constructor fills the group box
 * from that kind's group provider for the business, after a leading "без группы" entry. setValues
 * then selects the passed group, and accept refuses an empty name. InputObjName connects these
 * steps and writes the name and group back only on OK.
 */
#include "FrmInputBox_VeskObj.h"

#include "ClientDataSet.h"
#include "DialogButtons.h"
#include "Dialogs.h"
#include "VeskError.h"
#include "uDM.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace vesk {

namespace {

// Only kinds 2, 3 and 4 have a provider; any other kind throws VeskError, so the dialog's
// constructor throws before the group list is read.
QString groupProvider(int kind)
{
    switch (kind) {
    case 2:
        return QStringLiteral("dsAccGroup");
    case 3:
        return QStringLiteral("dsWHGroup");
    case 4:
        return QStringLiteral("dsMNGroup");
    default:
        throw VeskError(QStringLiteral("Неизвестный вид объекта: %1").arg(kind));
    }
}

} // namespace

TFrmInputBox_VeskObj::TFrmInputBox_VeskObj(int kind, const QVariant &business, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrmInputBox_VeskObj"));
    resize(392, 128);
    setMinimumSize(350, 128);
    auto *form = new QFormLayout(this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edName"));
    form->addRow(QStringLiteral("Название"), m_name);
    m_group = new QComboBox(this);
    m_group->setObjectName(QStringLiteral("cbGroup"));
    // This entry holds a Null value, so group() returns Null while it is chosen.
    m_group->addItem(QStringLiteral("без группы"), QVariant());
    form->addRow(QStringLiteral("Группа"), m_group);
    auto *buttons = OkCancelButtons(this);
    form->addRow(buttons);

    // A local dataset used only to fill the box; the group ids are kept as the combo entries'
    // data.
    ClientDataSet groups;
    groups.setConnection(&DM->connection());
    groups.setProviderName(groupProvider(kind));
    groups.addParam(QStringLiteral("@id_business"), FieldType::Integer, business);
    groups.open();
    for (groups.first(); !groups.eof(); groups.next()) {
        m_group->addItem(groups.fieldByName(QStringLiteral("Name"))->asString(),
                         groups.fieldByName(QStringLiteral("id_Group"))->value());
    }
    m_name->setFocus();
}

void TFrmInputBox_VeskObj::setValues(const QString &name, const QVariant &group)
{
    m_name->setText(name);
    // The box is reset to "без группы" first, so a Null or invalid group, or one not in the list
    // (for example group 7 when no entry holds 7), leaves no group chosen.
    m_group->setCurrentIndex(0);
    if (!group.isNull() && group.isValid()) {
        // The group is matched by its integer value against the ids stored as entry data.
        const int index = m_group->findData(group.toInt());
        if (index >= 0)
            m_group->setCurrentIndex(index);
    }
}

QString TFrmInputBox_VeskObj::name() const
{
    return m_name->text();
}

QVariant TFrmInputBox_VeskObj::group() const
{
    return m_group->currentData();
}

void TFrmInputBox_VeskObj::accept()
{
    // An empty name shows an error and keeps the dialog open with focus back on the name; a name
    // made only of spaces passes this check.
    if (m_name->text().isEmpty()) {
        Dialogs::message(this, QMessageBox::Critical, QString(),
                         QStringLiteral("Не введено значение"));
        m_name->setFocus();
        return;
    }
    QDialog::accept();
}

bool InputObjName(int kind, const QString &caption, QString &name, const QVariant &business,
                  QVariant &group, QWidget *owner)
{
    TFrmInputBox_VeskObj box(kind, business, owner);
    box.setWindowTitle(caption);
    box.setValues(name, group);
    if (Dialogs::exec(box) != QDialog::Accepted)
        return false;
    name = box.name();
    group = box.group();
    return true;
}

} // namespace vesk
