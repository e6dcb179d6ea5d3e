#pragma once

#include "DBObj.h"

#include <QVariant>
#include <QWidget>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace vesk {

// The goods category tree of a business (or of every business open to the user): levels are
// fetched from the server only when a node is first expanded or selected. Carries the
// category commands (create, edit, delete, refresh).
class TfWareCtgTree : public QWidget
{
    Q_OBJECT
public:
    static constexpr int AllBusinesses = -13;
    static constexpr int NoCategory = -13;

    explicit TfWareCtgTree(QWidget *parent = nullptr);
    ~TfWareCtgTree() override;

    void BuildCategoryTree(const QVariant &business, const QVariant &blockedFilter);
    // Opens the path down to the category and selects it; false when it is not in the tree.
    bool LocateCategory(const QVariant &categoryId);

    // Selected node's category; Null for none or a business node.
    QVariant SelectedCategoryId() const;
    QString SelectedCategoryName() const;
    // The selected node's business; the tree's business when nothing is selected.
    QVariant CurrentBusiness() const;
    const TDBObjectParented *selectedCategory() const;
    const TDBObjectParented *category(const QTreeWidgetItem *item) const;
    QTreeWidgetItem *findChildNode(QTreeWidgetItem *parent, const QVariant &id) const;
    // Categories found under a node; the node's own children are fetched first if needed.
    void ensureChildren(QTreeWidgetItem *item);

    // A category marked as highlighted; its sub-tree is drawn highlighted too.
    void setHighlightedCategory(const QVariant &id) { m_highlighted = id; }

    QTreeWidget *tree() const { return m_tree; }
    QToolBar *toolBar() const { return m_toolBar; }

    QAction *aCreateBase = nullptr;
    QAction *aCreate = nullptr;
    QAction *aEdit = nullptr;
    QAction *aDelete = nullptr;
    QAction *aRefresh = nullptr;

Q_SIGNALS:
    // The selected node changed; its children are already loaded.
    void categoryChanged();

private:
    TDBObjectParented *mutableCategory(const QTreeWidgetItem *item);
    void loadLevel(QTreeWidgetItem *parent, const QVariant &business, const QVariant &parentId);
    QTreeWidgetItem *addCategory(QTreeWidgetItem *parent, TDBObjectParented node);
    void decorate(QTreeWidgetItem *item) const;
    void reloadChildren(QTreeWidgetItem *item);
    void onCurrentChanged(QTreeWidgetItem *current);
    void updateActions();
    void createBaseCategory();
    void createCategory();
    void editCategory();
    void deleteCategory();

    QTreeWidget *m_tree = nullptr;
    QToolBar *m_toolBar = nullptr;
    QMenu *m_popup = nullptr;
    QVariant m_business;
    QVariant m_blockedFilter;
    QVariant m_highlighted;
    std::vector<std::unique_ptr<TDBObjectParented>> m_nodes;
};

} // namespace vesk
