#pragma once

#include "fDataList.h"

namespace vesk {

// The representatives of one contractor (or of every contractor, or of none) with a name
// filter and the commands to create, edit and delete them.
class TfReprList : public TfDataList
{
    Q_OBJECT
public:
    explicit TfReprList(QWidget *parent = nullptr);
    ~TfReprList() override;

    // Contractor: an id, Null for every representative, -13 for those without a contractor.
    void OpenReprList(const QVariant &reprId, const QVariant &contractor, bool toolBarVisible,
                      bool selectionMode, const QVariant &business, const QVariant &disabled);
    void LocateRepresentative(const QVariant &id);

    QAction *aNew = nullptr;
    QAction *aProperty = nullptr;
    QAction *aDelete = nullptr;
    QAction *aRefreshe = nullptr;
    QAction *aSelAll = nullptr;

protected:
    void updateActions() override;

private:
    void editRepresentative(bool create);
    void deleteRows();

    QVariant m_contractor;
    QVariant m_business;
    bool m_selectionMode = false;
};

} // namespace vesk
