/*
 * Puts a contractor group tree in an OK/Cancel dialog whose OK is enabled only while a node is
 * selected. SelectCaGroup loads the tree for one business starting on the given group, then reads
 * the chosen node's id and name.
 */
#include "CAGroupSelect.h"

#include "DialogButtons.h"
#include "Dialogs.h"
#include "fCAGroupList.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vesk {

TCAGroupSelect::TCAGroupSelect(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TCAGroupSelect"));
    setWindowTitle(QStringLiteral("Выбор категории"));
    resize(353, 395);
    m_tree = new TfCAGroupList(this);
    auto *buttons = OkCancelButtons(this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(m_tree, &TfCAGroupList::nodeChanged, this,
            [this] { m_ok->setEnabled(m_tree->selectedNode() != nullptr); });
    // A double-click accepts only under the same condition as OK, so it never closes the dialog
    // with nothing selected.
    connect(m_tree->tree(), &QTreeWidget::itemDoubleClicked, this, [this] {
        if (m_ok->isEnabled())
            accept();
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addWidget(buttons);
    // OK starts disabled because no tree is loaded yet.
    m_ok->setEnabled(false);
    m_layout = KeepFormLayout(this);
}

bool SelectCaGroup(const QVariant &business, QVariant &group, QString &name, bool noContractor,
                   bool withoutGroup, bool fullList, QWidget *parent)
{
    TCAGroupSelect dialog(parent);
    TfCAGroupList::SpecialNodes nodes;
    nodes.noContractor = noContractor;
    nodes.withoutGroup = withoutGroup;
    nodes.fullList = fullList;
    nodes.allRepresentatives = true;
    dialog.groupTree()->OpenGroupTree(business, -1, nodes, true, false, QVariant(), group);
    // This is checked again after loading because the starting group may already be selected once
    // the tree is built.
    dialog.okButton()->setEnabled(dialog.groupTree()->selectedNode() != nullptr);
    // The selection is checked again after exec, so an accept with no node still returns false and
    // leaves group and name untouched.
    if (Dialogs::exec(dialog) != QDialog::Accepted || !dialog.groupTree()->selectedNode())
        return false;
    group = dialog.groupTree()->SelectedGroupId();
    name = dialog.groupTree()->SelectedGroupName();
    return true;
}

} // namespace vesk
