/*
 * Assembles the contractors page: the group tree on the left, and on the right the contractors
 * list above a box of representatives. The selected tree node decides which list opens
 * (groupChanged), and the focused contractor feeds the representatives (contractorChanged). Group
 * edits and drops rebuild the tree and put the focus back on the contractor. The page tracks
 * whether the representatives hold the focus, announcing each change through focusedListChanged.
 * Once the page has been shown, it keeps both splitter sizes in the registry.
 */
#include "fCaNavigator.h"

#include "ClientDataSet.h"
#include "LayoutPersistence.h"
#include "RegistryKey.h"
#include "ServerConnection.h"
#include "VeskApplication.h"
#include "VeskGrid.h"
#include "fCAGroupList.h"
#include "fCntrAgentList.h"
#include "fReprList.h"
#include "uDM.h"

#include <QApplication>
#include <QGroupBox>
#include <QSplitter>
#include <QVBoxLayout>

namespace vesk {

TfCaNavigator::TfCaNavigator(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TfCaNavigator"));
    m_groups = new TfCAGroupList(this);
    m_groups->setObjectName(QStringLiteral("fCAGroupList1"));
    m_contractors = new TfCntrAgentList(this);
    m_contractors->setObjectName(QStringLiteral("fCntrAgentList1"));
    m_reprBox = new QGroupBox(QStringLiteral("Представители:  "), this);
    m_representatives = new TfReprList(m_reprBox);
    m_representatives->setObjectName(QStringLiteral("fReprList1"));
    auto *boxLayout = new QVBoxLayout(m_reprBox);
    boxLayout->addWidget(m_representatives);

    m_listSplitter = new QSplitter(Qt::Vertical, this);
    m_listSplitter->addWidget(m_contractors);
    m_listSplitter->addWidget(m_reprBox);
    m_splitter = new QSplitter(this);
    m_splitter->addWidget(m_groups);
    m_splitter->addWidget(m_listSplitter);
    m_splitter->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    // Rows of this grid can be dropped on the tree's groups.
    m_groups->setLinkedGrid(m_contractors->grid());
    // The rebuilt tree has reopened the list; the moved row stays focused.
    connect(m_groups, &TfCAGroupList::contractorMoved, this,
            [this](const QVariant &id) { LocateContractor(id); });
    connect(m_contractors, &TfCntrAgentList::groupsChanged, this, [this] {
        runGuarded([this] {
            // The focused id is read before Refresh, because the rebuilt tree reselects its node
            // and reopens the list, which loses the position.
            const QVariant focused = m_contractors->currentId();
            m_groups->Refresh();
            LocateContractor(focused);
        });
    });
    connect(m_groups, &TfCAGroupList::nodeChanged, this,
            [this] { runGuarded([this] { groupChanged(); }); });
    connect(m_contractors, &TfCntrAgentList::dataChanged, this,
            [this] { runGuarded([this] { contractorChanged(); }); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // Only focus moving into this page counts. Focus leaving for another window keeps the
        // flag, so representativesFocused can still report the list that held it last.
        if (!now || !isAncestorOf(now))
            return;
        const bool representatives = m_reprBox->isAncestorOf(now);
        if (representatives != m_representativesFocused) {
            m_representativesFocused = representatives;
            Q_EMIT focusedListChanged();
        }
    });
}

TfCaNavigator::~TfCaNavigator()
{
    // Sizes of a page never shown are no layout of the user's.
    if (m_layoutRestored)
        saveLayout();
}

namespace {

// The contractors list's business for "every business the user may see".
constexpr int AnyBusiness = -5;

QString layoutKey()
{
    // Both splitter sizes are stored as values under this one key.
    return RegistryKey::root() + QStringLiteral("TfCaNavigator");
}

// Gives the first pane of the splitter its stored size, the rest to the second pane.
void restoreFirstPane(QSplitter *splitter, const QString &valueName)
{
    const QVariant stored = ReadRegVariant(layoutKey(), valueName);
    const QList<int> sizes = splitter->sizes();
    // When nothing is stored, the stored size is zero or negative, or the splitter has fewer than
    // two panes, the current sizes stay.
    if (!stored.isValid() || stored.toInt() <= 0 || sizes.size() < 2)
        return;
    const int total = sizes[0] + sizes[1];
    // For example, panes of 200 and 600 with 300 stored become 300 and 500; a stored 900 gives 900
    // and 0.
    splitter->setSizes({stored.toInt(), std::max(total - stored.toInt(), 0)});
}

} // namespace

void TfCaNavigator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Restoring waits for the first show, when the splitters have real sizes to share out. The
    // flag also tells the destructor that there is a layout to save.
    if (!m_layoutRestored) {
        m_layoutRestored = true;
        restoreLayout();
    }
}

void TfCaNavigator::restoreLayout()
{
    restoreFirstPane(m_splitter, QStringLiteral("fCAGroupList1Width"));
    restoreFirstPane(m_listSplitter, QStringLiteral("fCntrAgentList1Height"));
}

void TfCaNavigator::saveLayout()
{
    // The widget sizes saved here are read back by restoreFirstPane as each splitter's first pane.
    WriteRegVariant(m_groups->width(), layoutKey(), QStringLiteral("fCAGroupList1Width"));
    WriteRegVariant(m_contractors->height(), layoutKey(), QStringLiteral("fCntrAgentList1Height"));
}

void TfCaNavigator::OpenNavigator(const QVariant &objectId, const QVariant &business,
                                  bool allRepresentativesNode, const QVariant &funcCode,
                                  bool toolBarVisible, bool selectionMode, const QVariant &isOwn,
                                  const QVariant &disabled)
{
    if (m_representativesFocused) {
        // A reopened page starts on its contractors.
        m_representativesFocused = false;
        Q_EMIT focusedListChanged();
    }
    m_isOwn = isOwn;
    m_disabled = disabled;
    m_toolBarVisible = toolBarVisible;
    m_selectionMode = selectionMode;
    QVariant shownBusiness = business;
    QVariant group;
    // For a positive object id, the call result gives the contractor's business and the third
    // argument its group. That business then replaces the one passed in.
    if (!objectId.isNull() && objectId.toLongLong() > 0) {
        QVariantList args{objectId, QVariant(), QVariant()};
        shownBusiness = DM->connection().call(QStringLiteral("UNSel_CABsn"), args);
        // A contractor without a group is found under the full list.
        group = args.value(2).isNull() ? QVariant(TfCAGroupList::FullList) : args.value(2);
    }
    TfCAGroupList::SpecialNodes nodes;
    nodes.allRepresentatives = allRepresentativesNode;
    // Without an object a tree already showing the business keeps the node the user chose; a
    // new tree starts on the full list.
    if (group.isNull() && m_groups->treeBusiness() != shownBusiness)
        group = TfCAGroupList::FullList;
    m_groups->OpenGroupTree(shownBusiness, funcCode, nodes, toolBarVisible, selectionMode, isOwn,
                            group);
    // Locating runs after OpenGroupTree, once the tree has opened the list for the chosen node.
    LocateContractor(objectId);
}

void TfCaNavigator::groupChanged()
{
    // This is checked before selectedNode, which returns nullptr for a business node.
    if (m_groups->businessSelected()) {
        // A business node lists the contractors of every business open to the user.
        m_contractors->show();
        m_contractors->OpenCaList(QVariant(), AnyBusiness, m_toolBarVisible, m_selectionMode,
                                  QVariant(), m_isOwn, m_disabled);
        return;
    }
    const TNodeObj *node = m_groups->selectedNode();
    // With no selection, both lists stay as they are.
    if (!node)
        return;
    const int id = node->GroupId;
    // On NoContractor (-13) and AllRepresentatives (-3) only representatives are listed. For -3
    // the contractor filter is Null; for -13 the value -13 itself is passed as the contractor.
    if (id == TfCAGroupList::NoContractor || id == TfCAGroupList::AllRepresentatives) {
        m_contractors->hide();
        m_reprBox->show();
        const QVariant contractor =
            id == TfCAGroupList::AllRepresentatives ? QVariant() : QVariant(id);
        m_representatives->OpenReprList(QVariant(), contractor, m_toolBarVisible, m_selectionMode,
                                        node->BsnId, m_disabled);
        return;
    }
    m_contractors->show();
    // The full list (-2) drops the group filter. A real group, or WithoutGroup (-1), is passed as
    // the group id.
    const QVariant group = id == TfCAGroupList::FullList ? QVariant() : QVariant(id);
    m_contractors->OpenCaList(QVariant(), node->BsnId, m_toolBarVisible, m_selectionMode, group,
                              m_isOwn, m_disabled);
}

void TfCaNavigator::contractorChanged()
{
    // While the contractors are hidden, the representatives belong to a representative node and
    // must not follow the hidden grid.
    if (m_contractors->isHidden())
        return;
    const QVariant id = m_contractors->currentId();
    // With no focused contractor, -1 is passed instead of Null, which the AllRepresentatives node
    // uses for no contractor filter.
    m_representatives->OpenReprList(QVariant(), id.isNull() ? QVariant(-1) : id, m_toolBarVisible,
                                    m_selectionMode, QVariant(), m_disabled);
}

void TfCaNavigator::LocateContractor(const QVariant &id)
{
    m_contractors->LocateContractor(id);
}

void TfCaNavigator::LocateRepresentative(const QVariant &id)
{
    m_representatives->LocateRepresentative(id);
}

QVariant TfCaNavigator::focusedContractorId() const
{
    return m_contractors->isHidden() ? QVariant() : m_contractors->currentId();
}

QString TfCaNavigator::focusedContractorName() const
{
    return m_contractors->isHidden() ? QString() : m_contractors->currentName();
}

QVariant TfCaNavigator::focusedRepresentativeId() const
{
    return m_representatives->currentId();
}

QString TfCaNavigator::focusedRepresentativeName() const
{
    return m_representatives->currentName();
}

bool TfCaNavigator::representativesShown() const
{
    return !m_reprBox->isHidden();
}

bool TfCaNavigator::representativesFocused() const
{
    // With the contractors hidden, the representatives are alone on the page and count as focused
    // whatever the flag holds.
    return representativesShown() && (m_contractors->isHidden() || m_representativesFocused);
}

void TfCaNavigator::focusRepresentatives()
{
    m_representatives->grid()->setFocus();
    // Whether the focusChanged handler or this check flips the flag, focusedListChanged is sent
    // only once.
    if (!m_representativesFocused) {
        m_representativesFocused = true;
        Q_EMIT focusedListChanged();
    }
}

int TfCaNavigator::currentGroupId() const
{
    return m_groups->SelectedGroupId();
}

} // namespace vesk
