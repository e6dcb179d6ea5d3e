#pragma once

#include "FrameLayoutKeeper.h"
#include <QDialog>
#include <QVariant>

class QPushButton;
class QTreeWidgetItem;

namespace vesk {

class TfWareCtgTree;

// The dialog "Выбор категории": a goods category tree from which one category is chosen,
// under the rules the caller sets (no goods in it, no sub-categories, not a given sub-tree).
class TWareCtgSelector : public QDialog
{
    Q_OBJECT
public:
    struct Rules
    {
        bool noGoods = false;
        bool leafOnly = false;
        QVariant excluded;
        bool doubleClickChooses = true;
    };

    TWareCtgSelector(const QVariant &business, const QVariant &current, const Rules &rules,
                     QWidget *parent = nullptr);

    bool canChoose(const QTreeWidgetItem *item) const;
    // The chosen category (Null after "Отцепить") and its name.
    QVariant chosenId() const { return m_chosen; }
    QString chosenName() const { return m_chosenName; }

    TfWareCtgTree *tree() const { return m_tree; }
    QPushButton *btnOk = nullptr;
    QPushButton *btnDetach = nullptr;

private:
    void updateState();

    TfWareCtgTree *m_tree = nullptr;
    QVariant m_current;
    Rules m_rules;
    QVariant m_chosen;
    QString m_chosenName;
    std::unique_ptr<FrameLayoutKeeper> m_layout; // last: it saves while the rest exists
};

// Lets the user choose a goods category of the business; true with the choice written
// (Null and an empty name when the user detached the category).
bool SelectGoodsCategory(const QVariant &business, QVariant &category, QString &name, bool noGoods,
                         bool leafOnly, const QVariant &excluded, bool doubleClickChooses,
                         QWidget *owner = nullptr);

} // namespace vesk
