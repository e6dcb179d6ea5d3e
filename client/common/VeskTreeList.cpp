#include "VeskTreeList.h"

#include "DBObj.h"

#include <QHeaderView>
#include <QTreeWidgetItemIterator>

namespace vesk {

namespace {
constexpr int kObjectRole = Qt::UserRole + 100;
}

VeskTreeList::VeskTreeList(QWidget *parent) : QTreeWidget(parent)
{
    setUniformRowHeights(true);
    header()->setSectionsMovable(false);
}

VeskTreeList::~VeskTreeList() = default;

QTreeWidgetItem *VeskTreeList::addNode(QTreeWidgetItem *parent, const QStringList &texts,
                                       std::unique_ptr<TDBObj> object)
{
    auto *node = parent ? new QTreeWidgetItem(parent, texts) : new QTreeWidgetItem(this, texts);
    if (object) {
        node->setData(0, kObjectRole, QVariant::fromValue<void *>(object.get()));
        m_objects.push_back(std::move(object));
    }
    return node;
}

TDBObj *VeskTreeList::nodeObject(const QTreeWidgetItem *node) const
{
    return node ? static_cast<TDBObj *>(node->data(0, kObjectRole).value<void *>()) : nullptr;
}

void VeskTreeList::clearNodes()
{
    clear();
    m_objects.clear();
}

QTreeWidgetItem *VeskTreeList::findNodeById(const QVariant &id) const
{
    for (QTreeWidgetItemIterator it(const_cast<VeskTreeList *>(this)); *it; ++it) {
        const TDBObj *object = nodeObject(*it);
        if (object && object->ID == id)
            return *it;
    }
    return nullptr;
}

} // namespace vesk
