#pragma once

#include "FrameLayoutKeeper.h"
#include <QDialog>
#include <QVariant>

class QPushButton;

namespace vesk {

class TfCAGroupList;

// Chooses a contractor group (or one of the special nodes) of one business.
class TCAGroupSelect : public QDialog
{
    Q_OBJECT
public:
    explicit TCAGroupSelect(QWidget *parent = nullptr);

    TfCAGroupList *groupTree() const { return m_tree; }
    QPushButton *okButton() const { return m_ok; }

private:
    TfCAGroupList *m_tree = nullptr;
    QPushButton *m_ok = nullptr;
    std::unique_ptr<FrameLayoutKeeper> m_layout; // last: it saves while the rest exists
};

// Runs the group selection starting on the group; true on OK with the chosen node's id
// (special nodes included) and name.
bool SelectCaGroup(const QVariant &business, QVariant &group, QString &name, bool noContractor,
                   bool withoutGroup, bool fullList, QWidget *parent = nullptr);

} // namespace vesk
