/*
 * Shows the goods categories as a QTreeWidget that is loaded one level at a time.
 * BuildCategoryTree clears everything and loads the top level. loadLevel turns dsCtg_Goods rows
 * into TDBObjectParented nodes, and addCategory keeps each node in m_nodes and stores its index in
 * the item under NodeRole. A node's children are fetched by ensureChildren the first time the node
 * is expanded or selected, and LoadedRole marks the fetch as done. decorate draws each item from
 * its node, and updateActions enables the commands from the selected node's goods and child
 * counts. After an editor or server call succeeds, each command reloads the level it affected and
 * reselects an item.
 */
#include "fWareCtgTree.h"

#include "ClientDataSet.h"
#include "Dialogs.h"
#include "ServerConnection.h"
#include "VeskApplication.h"
#include "WaitCursor.h"
#include "WareCtgProp.h"
#include "uDM.h"

#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vesk {

namespace {

// Business nodes store -1 here, so category() returns null for them and callers can tell them
// apart from categories.
constexpr int NodeRole = Qt::UserRole + 1;     // index into m_nodes; -1: a business node
constexpr int BusinessRole = Qt::UserRole + 2; // business nodes
// Business nodes are marked as loaded when they are built, because their first level is fetched at
// once.
constexpr int LoadedRole = Qt::UserRole + 3;   // children fetched

// Null and negative ids such as NoCategory (-13) are not real categories; 0 counts as real.
bool isReal(const QVariant &id)
{
    return !id.isNull() && id.toInt() >= 0;
}

} // namespace

TfWareCtgTree::TfWareCtgTree(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TfWareCtgTree"));
    m_toolBar = new QToolBar(this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_tree);

    // Every action starts disabled until updateActions runs. Each trigger runs its command inside
    // runGuarded.
    auto make = [this](const QString &caption, QStyle::StandardPixmap icon, auto run) {
        auto *action = new QAction(style()->standardIcon(icon), caption, this);
        action->setEnabled(false);
        connect(action, &QAction::triggered, this, [this, run] { runGuarded([&] { run(); }); });
        return action;
    };
    aCreateBase = make(QStringLiteral("Создать базовую категорию"), QStyle::SP_FileDialogNewFolder,
                       [this] { createBaseCategory(); });
    aCreate = make(QStringLiteral("Создать категорию"), QStyle::SP_FileDialogNewFolder,
                   [this] { createCategory(); });
    aEdit = make(QStringLiteral("Редактировать"), QStyle::SP_FileDialogDetailedView,
                 [this] { editCategory(); });
    aDelete = make(QStringLiteral("Удалить"), QStyle::SP_TrashIcon, [this] { deleteCategory(); });
    aRefresh = make(QStringLiteral("Обновить"), QStyle::SP_BrowserReload,
                    [this] { BuildCategoryTree(m_business, m_blockedFilter); });
    // Refresh needs no selection, so it is the one action enabled from the start.
    aRefresh->setEnabled(true);

    auto *newMenu = new QMenu(this);
    newMenu->addAction(aCreateBase);
    newMenu->addAction(aCreate);
    auto *newButton = new QToolButton(m_toolBar);
    newButton->setPopupMode(QToolButton::MenuButtonPopup);
    newButton->setMenu(newMenu);
    // Clicking the button creates a base category; creating a child category is reached through
    // its drop-down.
    newButton->setDefaultAction(aCreateBase);
    m_toolBar->addWidget(newButton);
    m_toolBar->addAction(aEdit);
    m_toolBar->addAction(aDelete);
    m_toolBar->addSeparator();
    m_toolBar->addAction(aRefresh);

    m_popup = new QMenu(this);
    m_popup->addAction(aCreateBase);
    m_popup->addAction(aCreate);
    m_popup->addSeparator();
    m_popup->addAction(aDelete);
    m_popup->addSeparator();
    m_popup->addAction(aEdit);
    connect(m_tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_popup->popup(m_tree->viewport()->mapToGlobal(pos)); });
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { runGuarded([&] { onCurrentChanged(current); }); });
    // Children are loaded before the item is redrawn, so the open-folder icon and the children
    // appear together.
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        runGuarded([&] { ensureChildren(item); });
        decorate(item);
    });
    connect(m_tree, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem *item) { decorate(item); });
}

TfWareCtgTree::~TfWareCtgTree() = default;

void TfWareCtgTree::BuildCategoryTree(const QVariant &business, const QVariant &blockedFilter)
{
    m_business = business;
    m_blockedFilter = blockedFilter;
    // Base categories can only be created for a single, non-negative business, so the button stays
    // disabled for AllBusinesses (-13).
    aCreateBase->setEnabled(!business.isNull() && business.toInt() >= 0);
    WaitCursor wait;
    {
        // Signals are blocked so that clearing and refilling the tree does not run
        // onCurrentChanged and emit categoryChanged partway through the rebuild.
        const QSignalBlocker blocker(m_tree);
        m_tree->setUpdatesEnabled(false);
        m_tree->clear();
        m_nodes.clear();
        try {
            // With a single business open to the user, its categories form the top level directly.
            // With several, each business gets a node that holds its first level, loaded at once.
            if (business.toInt() == AllBusinesses) {
                TBsnList businesses;
                DM->LoadBusinessList(businesses, DM->id_User, 1);
                if (businesses.size() == 1) {
                    loadLevel(nullptr, businesses.first().ID, {});
                } else {
                    for (const TBsnObj &each : std::as_const(businesses)) {
                        auto *node = new QTreeWidgetItem(m_tree, {each.Name});
                        node->setData(0, NodeRole, -1);
                        node->setData(0, BusinessRole, each.ID);
                        node->setIcon(0, style()->standardIcon(QStyle::SP_DirHomeIcon));
                        loadLevel(node, each.ID, {});
                        node->setData(0, LoadedRole, true);
                    }
                }
            } else {
                loadLevel(nullptr, business, {});
            }
        } catch (...) {
            m_tree->setUpdatesEnabled(true);
            throw;
        }
        m_tree->setUpdatesEnabled(true);
    }
    updateActions();
}

// An empty parentId asks for the top level. A Null blocked filter is sent as false.
void TfWareCtgTree::loadLevel(QTreeWidgetItem *parent, const QVariant &business,
                              const QVariant &parentId)
{
    ClientDataSet rows;
    rows.setConnection(&DM->connection());
    rows.setProviderName(QStringLiteral("dsCtg_Goods"));
    rows.addParam(QStringLiteral("@id_business"), FieldType::Integer, business);
    rows.addParam(QStringLiteral("@ID_P"), FieldType::Integer, parentId);
    rows.addParam(QStringLiteral("@Disabled"), FieldType::Boolean,
                  m_blockedFilter.isNull() ? QVariant(false) : m_blockedFilter);
    rows.open();
    const TDBObjectParented *owner = category(parent);
    for (rows.first(); !rows.eof(); rows.next()) {
        TDBObjectParented node(rows.fieldByName(QStringLiteral("id_Ctg_Goods"))->value(),
                               rows.fieldByName(QStringLiteral("Name"))->asString());
        node.ParentID = rows.fieldByName(QStringLiteral("id_BaseCtg_Goods"))->value();
        node.BusinessID = rows.fieldByName(QStringLiteral("id_business"))->value();
        node.Cnt = int(rows.fieldByName(QStringLiteral("Cnt"))->asInteger());
        node.CldCnt = int(rows.fieldByName(QStringLiteral("CldCnt"))->asInteger());
        node.Disabled = rows.fieldByName(QStringLiteral("Disabled"))->asBoolean();
        // A node is highlighted when it is the marked category or its parent node is highlighted,
        // so the mark spreads down each level as it loads. setHighlightedCategory only affects
        // levels loaded after it is called.
        node.Highlighted =
            (!m_highlighted.isNull() && m_highlighted == node.ID) || (owner && owner->Highlighted);
        addCategory(parent, std::move(node));
    }
}

QTreeWidgetItem *TfWareCtgTree::addCategory(QTreeWidgetItem *parent, TDBObjectParented node)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    // The index is the vector's size before the push, so the third node stored gets 2. m_nodes
    // holds pointers and is cleared only together with the tree, so the index and pointers stay
    // valid until the next full rebuild.
    item->setData(0, NodeRole, int(m_nodes.size()));
    m_nodes.push_back(std::make_unique<TDBObjectParented>(std::move(node)));
    decorate(item);
    return item;
}

void TfWareCtgTree::decorate(QTreeWidgetItem *item) const
{
    const TDBObjectParented *node = category(item);
    if (!node)
        return;
    item->setText(0, node->Name);
    // The expand indicator is shown from CldCnt, so a node whose children are not yet fetched can
    // still be expanded.
    item->setChildIndicatorPolicy(node->CldCnt > 0
                                      ? QTreeWidgetItem::ShowIndicator
                                      : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    const bool noCategory = node->ID.isNull() || node->ID.toInt() == NoCategory;
    item->setIcon(0, style()->standardIcon(noCategory           ? QStyle::SP_FileIcon
                                           : item->isExpanded() ? QStyle::SP_DirOpenIcon
                                                                : QStyle::SP_DirClosedIcon));
    QFont font = item->font(0);
    font.setStrikeOut(node->Disabled);
    // Bold marks the current item, so onCurrentChanged redraws every item to remove the bold from
    // the one before.
    font.setBold(item == m_tree->currentItem());
    font.setItalic(node->Highlighted);
    item->setFont(0, font);
    item->setForeground(0, node->Disabled ? QBrush(Qt::gray) : QBrush());
}

const TDBObjectParented *TfWareCtgTree::category(const QTreeWidgetItem *item) const
{
    if (!item)
        return nullptr;
    const int index = item->data(0, NodeRole).toInt();
    // An index of -1 or one outside the vector returns null, which is how business nodes are
    // recognised.
    return index >= 0 && index < int(m_nodes.size()) ? m_nodes[size_t(index)].get() : nullptr;
}

TDBObjectParented *TfWareCtgTree::mutableCategory(const QTreeWidgetItem *item)
{
    // Removing const is allowed here because the nodes in m_nodes are not const objects
    // themselves.
    return const_cast<TDBObjectParented *>(std::as_const(*this).category(item));
}

const TDBObjectParented *TfWareCtgTree::selectedCategory() const
{
    return category(m_tree->currentItem());
}

QVariant TfWareCtgTree::SelectedCategoryId() const
{
    const TDBObjectParented *node = selectedCategory();
    return node ? node->ID : QVariant();
}

QString TfWareCtgTree::SelectedCategoryName() const
{
    const TDBObjectParented *node = selectedCategory();
    return node ? node->Name : QString();
}

// A category node gives its own business, a business node gives the id stored under BusinessRole,
// and no selection gives the tree's business.
QVariant TfWareCtgTree::CurrentBusiness() const
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return m_business;
    if (const TDBObjectParented *node = category(item))
        return node->BusinessID;
    return item->data(0, BusinessRole);
}

void TfWareCtgTree::ensureChildren(QTreeWidgetItem *item)
{
    if (!item || item->data(0, LoadedRole).toBool())
        return;
    const TDBObjectParented *node = category(item);
    // The node is marked as loaded before the fetch, so a node without children is never asked for
    // again.
    item->setData(0, LoadedRole, true);
    if (node && node->CldCnt > 0) {
        const QVariant business = node->BusinessID, id = node->ID;
        loadLevel(item, business, id);
    }
}

// A null item stands for the top level, so the whole tree is rebuilt. Otherwise the old child
// items are deleted, but their nodes stay in m_nodes until the next full rebuild, so pointers to
// them stay valid.
void TfWareCtgTree::reloadChildren(QTreeWidgetItem *item)
{
    if (!item) {
        BuildCategoryTree(m_business, m_blockedFilter);
        return;
    }
    // Blocking signals keeps the deletion of a selected child from emitting categoryChanged.
    const QSignalBlocker blocker(m_tree);
    qDeleteAll(item->takeChildren());
    item->setData(0, LoadedRole, false);
    ensureChildren(item);
}

QTreeWidgetItem *TfWareCtgTree::findChildNode(QTreeWidgetItem *parent, const QVariant &id) const
{
    const int count = parent ? parent->childCount() : m_tree->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *child = parent ? parent->child(i) : m_tree->topLevelItem(i);
        const TDBObjectParented *node = category(child);
        // Ids are compared as 64-bit numbers. The search looks at a single level, except that
        // business nodes are searched through, so under several businesses their first levels all
        // count as the top level.
        if (node && !node->ID.isNull() && node->ID.toLongLong() == id.toLongLong())
            return child;
        if (!node) { // a business node: its categories count as the top level
            if (QTreeWidgetItem *found = findChildNode(child, id))
                return found;
        }
    }
    return nullptr;
}

bool TfWareCtgTree::LocateCategory(const QVariant &categoryId)
{
    if (categoryId.isNull())
        return false;
    QTreeWidgetItem *reached = nullptr;
    if (categoryId.toInt() == NoCategory) {
        reached = findChildNode(nullptr, NoCategory);
    } else {
        ClientDataSet path;
        path.setConnection(&DM->connection());
        path.setProviderName(QStringLiteral("dsUnGoods"));
        path.addParam(QStringLiteral("@ID"), FieldType::Integer, categoryId);
        path.open();
        // Each path row's id is looked for among the children of the node reached by the row
        // before. Rows before the last have their children loaded and are expanded so the next id
        // can be found. An empty path or an id missing from the tree gives false.
        for (path.first(); !path.eof(); path.next()) {
            const QVariant id = path.fieldByName(QStringLiteral("id_Ctg"))->value();
            reached = findChildNode(reached, id);
            if (!reached)
                return false;
            if (path.recNo() < path.recordCount()) {
                ensureChildren(reached);
                reached->setExpanded(true);
            }
        }
    }
    if (!reached)
        return false;
    m_tree->setCurrentItem(reached);
    m_tree->scrollToItem(reached);
    return true;
}

void TfWareCtgTree::onCurrentChanged(QTreeWidgetItem *current)
{
    // Children are loaded before categoryChanged is emitted, as the signal promises.
    ensureChildren(current);
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        decorate(*it);
    updateActions();
    Q_EMIT categoryChanged();
}

void TfWareCtgTree::updateActions()
{
    const TDBObjectParented *node = selectedCategory();
    const bool real = node && isReal(node->ID);
    // A child category can only be added to a category that holds no goods. Deleting also needs no
    // children and a category that is not blocked. For example, Cnt 0 and CldCnt 2 allows a new
    // child but not a deletion.
    aCreate->setEnabled(real && node->Cnt == 0);
    aEdit->setEnabled(real);
    aDelete->setEnabled(real && node->Cnt == 0 && node->CldCnt == 0 && !node->Disabled);
}

void TfWareCtgTree::createBaseCategory()
{
    // An id of -1 makes EditCategory create a category; on success it returns the new id through
    // the same variable, which is then looked for at the top level after the rebuild.
    QVariant id = -1;
    if (!EditCategory(id, CurrentBusiness(), {}, this))
        return;
    BuildCategoryTree(m_business, m_blockedFilter);
    if (QTreeWidgetItem *item = findChildNode(nullptr, id))
        m_tree->setCurrentItem(item);
}

void TfWareCtgTree::createCategory()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    // This pointer stays valid after reloadChildren, because the nodes of deleted items stay in
    // m_nodes.
    TDBObjectParented *parentNode = mutableCategory(item);
    if (!parentNode)
        return;
    QVariant id = -1;
    if (!EditCategory(id, parentNode->BusinessID, parentNode->ID, this))
        return;
    reloadChildren(item);
    // The child count is taken from the reloaded items, so the indicator, icon and delete rule
    // reflect the new child.
    parentNode->CldCnt = item->childCount();
    item->setExpanded(true);
    decorate(item);
    if (QTreeWidgetItem *child = findChildNode(item, id))
        m_tree->setCurrentItem(child);
}

void TfWareCtgTree::editCategory()
{
    const TDBObjectParented *node = selectedCategory();
    if (!node)
        return;
    QVariant id = node->ID;
    if (!EditCategory(id, node->BusinessID, {}, this))
        return;
    QTreeWidgetItem *parent = m_tree->currentItem()->parent();
    // The parent's level is reloaded because the name or place may have changed. A category at the
    // top level or directly under a business node rebuilds the whole tree, and the category is
    // then found again by its path.
    reloadChildren(parent && category(parent) ? parent : nullptr);
    LocateCategory(id);
}

void TfWareCtgTree::deleteCategory()
{
    const TDBObjectParented *node = selectedCategory();
    if (!node || !Dialogs::question(this, QStringLiteral("Подтвердите удаление"),
                                    QStringLiteral("Удалить категорию?")))
        return;
    QVariantList args{node->ID};
    const QVariant result = DM->connection().call(QStringLiteral("PL_Ctg_GoodsDel"), args);
    QTreeWidgetItem *parent = m_tree->currentItem()->parent();
    TDBObjectParented *owner = mutableCategory(parent);
    if (owner)
        owner->CldCnt = std::max(0, owner->CldCnt - 1);
    if (result.toInt() == 1)
        reloadChildren(owner ? parent : nullptr);
    // The reload runs with signals blocked, so this emit is what tells listeners the selection may
    // have changed.
    Q_EMIT categoryChanged();
}

} // namespace vesk
