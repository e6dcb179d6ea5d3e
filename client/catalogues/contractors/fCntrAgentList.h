#pragma once

#include "fDataList.h"

namespace vesk {

// The contractors of one business and group: a name filter, the editing commands and a grid
// in which blocked contractors are drawn grey and struck through.
class TfCntrAgentList : public TfDataList
{
    Q_OBJECT
public:
    explicit TfCntrAgentList(QWidget *parent = nullptr);
    ~TfCntrAgentList() override;

    // Opens the contractors of the business and group (Null filters mean no restriction),
    // positioned on the object when it is given.
    void OpenCaList(const QVariant &objectId, const QVariant &business, bool toolBarVisible,
                    bool selectionMode, const QVariant &group, const QVariant &isOwn,
                    const QVariant &disabled);
    // Positions on the contractor when the list is open and the id positive.
    void LocateContractor(const QVariant &id);

    QAction *aNew = nullptr;
    QAction *aProperty = nullptr;
    QAction *aRefreshe = nullptr;
    QAction *aSetGrp = nullptr;
    QAction *aSelAll = nullptr;

Q_SIGNALS:
    // Contractors were added, changed or moved: the counts of their groups changed.
    void groupsChanged();

protected:
    void updateActions() override;

private:
    void createContractor();
    void editContractor();
    void moveToGroup();

    QVariant m_business;
    QVariant m_group;
    QVariant m_disabled;
    bool m_isOwnForNew = false;
    bool m_selectionMode = false;
};

} // namespace vesk
