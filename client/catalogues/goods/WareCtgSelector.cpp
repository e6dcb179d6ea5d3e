/*
 * Wraps the category tree frame in a choice dialog: the tree is built for the business, the
 * excluded category highlighted and the current one located, then canChoose decides per item
 * whether it may be picked. updateState enables OK for the current item and greys each item that
 * fails canChoose; it runs once after building and again on every category change. OK stores the
 * tree's selection, "Отцепить" stores Null, and both accept; SelectGoodsCategory reads the result
 * back only on acceptance.
 */
#include "WareCtgSelector.h"

#include "Dialogs.h"
#include "fWareCtgTree.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vesk {

TWareCtgSelector::TWareCtgSelector(const QVariant &business, const QVariant &current,
                                   const Rules &rules, QWidget *parent)
    : QDialog(parent), m_current(current), m_rules(rules)
{
    setObjectName(QStringLiteral("WareCtgSelector"));
    setWindowTitle(QStringLiteral("Выбор категории"));
    m_tree = new TfWareCtgTree(this);
    m_tree->toolBar()->hide();
    auto *buttons = new QDialogButtonBox(this);
    btnDetach = buttons->addButton(QStringLiteral("Отцепить"), QDialogButtonBox::ResetRole);
    btnOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnOk, &QPushButton::clicked, this, [this] {
        m_chosen = m_tree->SelectedCategoryId();
        m_chosenName = m_tree->SelectedCategoryName();
        accept();
    });
    connect(btnDetach, &QPushButton::clicked, this, [this] {
        m_chosen = QVariant();
        m_chosenName.clear();
        accept();
    });
    connect(m_tree, &TfWareCtgTree::categoryChanged, this, &TWareCtgSelector::updateState);
    connect(m_tree->tree(), &QTreeWidget::itemDoubleClicked, this, [this] {
        // A double-click chooses only what OK would accept, so a greyed item does nothing.
        if (m_rules.doubleClickChooses && btnOk->isEnabled())
            btnOk->click();
    });
    m_tree->setHighlightedCategory(rules.excluded);
    m_tree->BuildCategoryTree(business, false);
    m_tree->LocateCategory(current);
    updateState();
    m_layout = KeepFormLayout(this);
}

bool TWareCtgSelector::canChoose(const QTreeWidgetItem *item) const
{
    const TDBObjectParented *node = m_tree->category(item);
    // Refuses an item with no category node, with a Null or negative id, or marked highlighted.
    if (!node || node->ID.isNull() || node->ID.toInt() < 0 || node->Highlighted)
        return false;
    // The category already assigned can't be chosen again.
    if (!m_current.isNull() && node->ID.toLongLong() == m_current.toLongLong())
        return false;
    // For example with leafOnly a category with 3 sub-categories (CldCnt 3) is refused, and with
    // noGoods one holding any goods (Cnt above 0) is.
    return !(m_rules.leafOnly && node->CldCnt > 0) && !(m_rules.noGoods && node->Cnt > 0);
}

void TWareCtgSelector::updateState()
{
    btnOk->setEnabled(canChoose(m_tree->tree()->currentItem()));
    for (QTreeWidgetItemIterator it(m_tree->tree()); *it; ++it) {
        // Items are only greyed, never restored; the rules and the current category are fixed at
        // construction.
        if (!canChoose(*it))
            (*it)->setForeground(0, QBrush(Qt::gray));
    }
}

bool SelectGoodsCategory(const QVariant &business, QVariant &category, QString &name, bool noGoods,
                         bool leafOnly, const QVariant &excluded, bool doubleClickChooses,
                         QWidget *owner)
{
    TWareCtgSelector dialog(business, category, {noGoods, leafOnly, excluded, doubleClickChooses},
                            owner);
    if (Dialogs::exec(dialog) != QDialog::Accepted)
        return false;
    category = dialog.chosenId();
    name = dialog.chosenName();
    return true;
}

} // namespace vesk
