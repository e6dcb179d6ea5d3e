#pragma once

#include <QVariant>
#include <QWidget>

class QGroupBox;
class QSplitter;

namespace vesk {

class TfCAGroupList;
class TfCntrAgentList;
class TfReprList;

// The contractors page: the contractor group tree, the contractors of the selected group and
// the representatives of the focused contractor (or, on the representative nodes, the
// representatives alone).
class TfCaNavigator : public QWidget
{
    Q_OBJECT
public:
    explicit TfCaNavigator(QWidget *parent = nullptr);
    ~TfCaNavigator() override;

    void OpenNavigator(const QVariant &objectId, const QVariant &business,
                       bool allRepresentativesNode, const QVariant &funcCode, bool toolBarVisible,
                       bool selectionMode, const QVariant &isOwn, const QVariant &disabled);
    void LocateContractor(const QVariant &id);
    void LocateRepresentative(const QVariant &id);

    // Null / empty while the contractors list is hidden.
    QVariant focusedContractorId() const;
    QString focusedContractorName() const;
    QVariant focusedRepresentativeId() const;
    QString focusedRepresentativeName() const;
    bool representativesShown() const;
    // Whether the representatives are what the user works with: alone on the page, or their
    // list holds the focus (or held it last).
    bool representativesFocused() const;
    // Makes the representatives the list the user works with (a representative was asked for).
    void focusRepresentatives();
    int currentGroupId() const;

    TfCAGroupList *groupTree() const { return m_groups; }
    TfCntrAgentList *contractors() const { return m_contractors; }
    TfReprList *representatives() const { return m_representatives; }

Q_SIGNALS:
    // The focus moved between the contractors and the representatives.
    void focusedListChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void restoreLayout();
    void saveLayout();
    void groupChanged();
    void contractorChanged();

    TfCAGroupList *m_groups = nullptr;
    TfCntrAgentList *m_contractors = nullptr;
    QGroupBox *m_reprBox = nullptr;
    TfReprList *m_representatives = nullptr;
    QSplitter *m_splitter = nullptr;     // group tree | lists
    QSplitter *m_listSplitter = nullptr; // contractors over representatives
    bool m_layoutRestored = false;
    QVariant m_isOwn;
    QVariant m_disabled;
    bool m_toolBarVisible = true;
    bool m_selectionMode = false;
    bool m_representativesFocused = false;
};

} // namespace vesk
