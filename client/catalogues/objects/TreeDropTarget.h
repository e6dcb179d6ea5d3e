#pragma once

#include <QObject>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace vesk {

// Lets the rows of a list grid be dropped on the nodes of a group tree: a drag coming from
// that grid is accepted over the nodes that take it, and a drop there runs the tree's move.
// Drags from anywhere else are refused.
class TreeDropTarget : public QObject
{
public:
    using Source = std::function<const QWidget *()>;
    using Accepts = std::function<bool(const QTreeWidgetItem *node)>;
    using Drop = std::function<void(QTreeWidgetItem *node)>;

    // source gives the grid at the time of the drag (the tree may be linked to it later).
    TreeDropTarget(QTreeWidget *tree, Source source, Accepts accepts, Drop drop);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTreeWidget *m_tree; // the parent
    Source m_source;
    Accepts m_accepts;
    Drop m_drop;
};

} // namespace vesk
