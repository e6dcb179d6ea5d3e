/*
 * Filters drag events on the tree's viewport, where item drags arrive; the target is the tree's
 * child. The source callback is asked on every event. Only drags from that widget over nodes that
 * the accept callback approves are taken.
 */
#include "TreeDropTarget.h"

#include <QDropEvent>
#include <QTreeWidget>

namespace vesk {

TreeDropTarget::TreeDropTarget(QTreeWidget *tree, Source source, Accepts accepts, Drop drop)
    : QObject(tree), m_tree(tree), m_source(std::move(source)), m_accepts(std::move(accepts)),
      m_drop(std::move(drop))
{
    // Both the tree and its viewport accept drops, so drag events reach the viewport and this
    // filter.
    m_tree->setAcceptDrops(true);
    m_tree->viewport()->setAcceptDrops(true);
    m_tree->viewport()->installEventFilter(this);
}

bool TreeDropTarget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_tree->viewport())
        return QObject::eventFilter(watched, event);
    const QWidget *source = m_source();
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (source && drag->source() == source &&
            m_accepts(m_tree->itemAt(drag->position().toPoint()))) {
            drag->acceptProposedAction();
        } else {
            drag->ignore();
        }
        // Drag events are consumed whether they are accepted or ignored, so the tree's own drag
        // handling never runs.
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (source && drop->source() == source) {
            drop->acceptProposedAction();
            // The item under the cursor, possibly null, goes to m_drop without asking m_accepts
            // again.
            m_drop(m_tree->itemAt(drop->position().toPoint()));
        }
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace vesk
