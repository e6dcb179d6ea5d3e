#pragma once

#include "GroupTreeKind.h"

#include <QDialog>
#include <QVariant>
#include <functional>

class QCheckBox;
class QLineEdit;

namespace vesk {

// Asks for a group's name; for nested groups also for the parent group, chosen in the group
// selector that keeps the edited group and its sub-groups out of reach.
class TGroupNameBox : public QDialog
{
    Q_OBJECT
public:
    // editedGroup: the group being renamed, -1 for a new one.
    TGroupNameBox(GroupTreeKind kind, const QVariant &business, int editedGroup,
                  QWidget *parent = nullptr);

    void setValues(const QString &name, bool showInRoot, const QVariant &parentGroup,
                   const QString &parentName);
    QString name() const;
    bool showInRoot() const;
    // Null for no parent.
    QVariant parentGroup() const { return m_parent; }
    // Run by OK once the name is filled in; a refusal keeps the box open with the name typed.
    void setSaveAction(std::function<void()> save) { m_save = std::move(save); }

    void accept() override;

private:
    void chooseParent();

    GroupTreeKind m_kind;
    QVariant m_business;
    int m_editedGroup;
    QVariant m_parent;
    QLineEdit *m_name = nullptr;
    QCheckBox *m_showInRoot = nullptr;
    QLineEdit *m_parentName = nullptr;
    std::function<void()> m_save;
};

} // namespace vesk
