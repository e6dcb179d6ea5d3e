#pragma once

#include <QTreeWidget>
#include <memory>

namespace vesk {

class TDBObj;

// The tree list: a tree with columns whose nodes may carry a catalogue object. The tree owns
// the objects of its nodes and frees them with the nodes.
class VeskTreeList : public QTreeWidget
{
    Q_OBJECT
public:
    explicit VeskTreeList(QWidget *parent = nullptr);
    ~VeskTreeList() override;

    // Adds a node under parent (nullptr: at the top) and gives it the object.
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QStringList &texts,
                             std::unique_ptr<TDBObj> object = {});
    TDBObj *nodeObject(const QTreeWidgetItem *node) const;
    // Removes every node and frees their objects.
    void clearNodes();
    // The first node, depth first, whose object has this id.
    QTreeWidgetItem *findNodeById(const QVariant &id) const;

private:
    std::vector<std::unique_ptr<TDBObj>> m_objects;
};

} // namespace vesk
