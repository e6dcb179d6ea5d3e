/*
 * Builds the group dialog: a name field, plus, for hierarchical kinds only, a read-only parent
 * field with a button that opens the group selector. setValues fills the fields before the dialog
 * is shown, and chooseParent replaces m_parent with the selector's choice. accept checks the name,
 * then either closes or runs the caller's save action, keeping the dialog open when the save is
 * not accepted.
 */
#include "GroupNameBox.h"

#include "DialogButtons.h"
#include "Dialogs.h"
#include "UnGroupSelect.h"
#include "VeskApplication.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace vesk {

TGroupNameBox::TGroupNameBox(GroupTreeKind kind, const QVariant &business, int editedGroup,
                             QWidget *parent)
    : QDialog(parent), m_kind(kind), m_business(business), m_editedGroup(editedGroup)
{
    setObjectName(QStringLiteral("TGroupNameBox"));
    setWindowTitle(QStringLiteral("Группа"));
    auto *form = new QFormLayout(this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edName"));
    m_name->setMaxLength(255);
    form->addRow(QStringLiteral("Название"), m_name);
    // The parent row exists only for hierarchical kinds, so m_parentName stays null otherwise;
    // setValues checks for that, and only this row's button reaches chooseParent.
    if (groupTreeTraits(kind).hierarchical) {
        auto *row = new QHBoxLayout;
        m_parentName = new QLineEdit(this);
        m_parentName->setObjectName(QStringLiteral("edParent"));
        m_parentName->setReadOnly(true);
        auto *choose = new QPushButton(QStringLiteral("..."), this);
        choose->setObjectName(QStringLiteral("btnParent"));
        choose->setFixedWidth(30);
        connect(choose, &QPushButton::clicked, this,
                [this] { runGuarded([this] { chooseParent(); }); });
        row->addWidget(m_parentName);
        row->addWidget(choose);
        form->addRow(QStringLiteral("Родительская группа"), row);
    }
    // The flag is kept as it was; this box does not offer it.
    m_showInRoot = new QCheckBox(QStringLiteral("Отображать в первом уровне баланса"), this);
    m_showInRoot->setVisible(false);
    auto *buttons = OkCancelButtons(this);
    form->addRow(buttons);
}

void TGroupNameBox::setValues(const QString &name, bool showInRoot, const QVariant &parentGroup,
                              const QString &parentName)
{
    m_name->setText(name);
    m_showInRoot->setChecked(showInRoot);
    m_parent = parentGroup;
    if (m_parentName)
        m_parentName->setText(parentName);
}

QString TGroupNameBox::name() const
{
    return m_name->text();
}

bool TGroupNameBox::showInRoot() const
{
    return m_showInRoot->isChecked();
}

void TGroupNameBox::chooseParent()
{
    // A null parent is passed to the selector as -1.
    QVariant group = m_parent.isNull() ? QVariant(-1) : m_parent;
    QString name;
    if (!SelectUnGroup(groupTreeTraits(m_kind).selectorKind, m_business, group, m_editedGroup, true,
                       false, name, this)) {
        return;
    }
    // A null result or any id of 0 or less means no parent, stored as a null QVariant and an empty
    // name.
    const bool none = group.isNull() || group.toInt() <= 0;
    m_parent = none ? QVariant() : group;
    m_parentName->setText(none ? QString() : name);
}

void TGroupNameBox::accept()
{
    // A name of spaces only counts as empty; focus returns to the field and the dialog stays open.
    if (m_name->text().trimmed().isEmpty()) {
        Dialogs::message(this, QMessageBox::Critical, QString(),
                         QStringLiteral("Не введено название"));
        m_name->setFocus();
        return;
    }
    // With no save action, OK just closes, and the caller reads name(), showInRoot() and
    // parentGroup().
    if (!m_save) {
        QDialog::accept();
        return;
    }
    // The save action returns nothing, so the lambda reports true once it has run; when
    // AcceptWhenSaved does not accept, focus goes back to the name.
    if (!AcceptWhenSaved(this, [this] {
            m_save();
            return true;
        }))
        m_name->setFocus();
}

} // namespace vesk
