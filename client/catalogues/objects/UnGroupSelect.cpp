/*
 * Puts a group tree of the kind that matches the selector code into a dialog and returns the
 * chosen group. SelectUnGroup sets the excluded group, opens the tree and runs the dialog. OK is
 * enabled only while a node is current and not greyed.
 */
#include "UnGroupSelect.h"

#include "DialogButtons.h"
#include "Dialogs.h"
#include "fUnGroup.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vesk {

TUnGroupSelect::TUnGroupSelect(int selectorKind, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TUnGroupSelect"));
    setWindowTitle(QStringLiteral("Выбор группы"));
    resize(353, 395);
    // groupTreeKindOfSelector throws for an unknown code, so no dialog is built for such a code.
    m_tree = new TfUnGroup(groupTreeKindOfSelector(selectorKind), this);
    auto *buttons = OkCancelButtons(this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addWidget(buttons);
    connect(m_tree, &TfUnGroup::nodeChanged, this, &TUnGroupSelect::updateOk);
    updateOk();
    m_layout = KeepFormLayout(this);
}

void TUnGroupSelect::updateOk()
{
    const QTreeWidgetItem *current = m_tree->tree()->currentItem();
    const TNodeObj *node = m_tree->nodeObject(current);
    // Greyed nodes are the excluded group and its sub-tree, so they cannot be chosen.
    m_ok->setEnabled(current != nullptr && !(node && node->Greyed));
}

bool SelectUnGroup(int selectorKind, const QVariant &business, QVariant &group, int excluded,
                   bool showWithoutGroup, bool showFullList, QString &name, QWidget *owner)
{
    TUnGroupSelect dialog(selectorKind, owner);
    TfUnGroup *tree = dialog.groupTree();
    tree->setExcludedGroup(excluded);
    tree->OpenGroupTree(nullptr, business, -1, showWithoutGroup, showFullList, true, false, group);
    // On cancel, group and name keep the values they came in with.
    if (Dialogs::exec(dialog) != QDialog::Accepted)
        return false;
    group = tree->SelectedGroupId();
    name = tree->SelectedGroupName();
    return true;
}

} // namespace vesk
