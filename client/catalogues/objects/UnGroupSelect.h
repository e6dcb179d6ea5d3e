#pragma once

#include "FrameLayoutKeeper.h"
#include <QDialog>
#include <QVariant>

class QPushButton;

namespace vesk {

class TfUnGroup;

// The dialog "Выбор группы": a group tree of accounts, warehouses, manufacturing units or
// representatives from which one group is picked.
class TUnGroupSelect : public QDialog
{
    Q_OBJECT
public:
    // selectorKind: 10 accounts, 11 warehouses, 12 manufacturing units, 13 representatives.
    explicit TUnGroupSelect(int selectorKind, QWidget *parent = nullptr);

    TfUnGroup *groupTree() const { return m_tree; }
    QPushButton *okButton() const { return m_ok; }

private:
    void updateOk();

    TfUnGroup *m_tree = nullptr;
    QPushButton *m_ok = nullptr;
    std::unique_ptr<FrameLayoutKeeper> m_layout; // last: it saves while the rest exists
};

// Lets the user pick a group; true with group and name written when confirmed. The excluded
// group (accounts only; -1 for none) and its sub-groups cannot be picked.
bool SelectUnGroup(int selectorKind, const QVariant &business, QVariant &group, int excluded,
                   bool showWithoutGroup, bool showFullList, QString &name,
                   QWidget *owner = nullptr);

} // namespace vesk
