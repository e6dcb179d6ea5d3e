/*
 * Implements the system objects browser: a tree of businesses and kinds of objects on the left,
 * and on the right a stack of pages, one per kind, that load the objects of the chosen node's
 * business. The Open* calls fill the tree through BuildObjectTree, which adds the nodes, tries to
 * preselect a given object through server lookups, and hides the tree when only one node exists.
 * Choosing a node runs nodeChanged, which checks rights, loads the page when its tag shows another
 * business, and emits currentChanged. The Current* getters read the focused node and grid so that
 * a selector can hand the object back. The tree layout and the goods grid layout are kept in the
 * registry.
 */
#include "frVeskEntFrame.h"

#include "ClientDataSet.h"
#include "FrameLayoutKeeper.h"
#include "RegistryKey.h"
#include "ServerConnection.h"
#include "DataSetTools.h"
#include "Dialogs.h"
#include "fAccList.h"
#include "fCAGroupList.h"
#include "fCaNavigator.h"
#include "fCntrAgentList.h"
#include "fManufactList.h"
#include "fReprList.h"
#include "fReprListVesk.h"
#include "fUnGroup.h"
#include "fWHList.h"
#include "fWare.h"
#include "GridLayout.h"
#include "VeskApplication.h"
#include "VeskError.h"
#include "VeskGrid.h"
#include "WaitCursor.h"
#include "uDM.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vesk {

namespace {

// Narrower than this the tree cannot be read, and a user may not find the splitter to widen it.
constexpr int MinTreeWidth = 120;
// Used when no width is stored, or when the stored one is below MinTreeWidth.
constexpr int DefaultTreeWidth = 220;

// Item data role under which each tree node holds its TEObj; nodeObject reads it back by type.
constexpr int ObjectRole = Qt::UserRole + 1;
// Dynamic property on each page that holds the business whose data the page last loaded.
// nodeChanged compares it with the node's business to skip reloads.
const char *const TagProperty = "tag";

// The kinds that have a node here, in the order of their nodes, with their rights (any one
// suffices).
struct KindInfo
{
    quint8 kind;
    const char *caption;
    QStyle::StandardPixmap icon;
    QList<int> rights;
};

// The table is a function-local static, built once. kindInfo hands out pointers into it, which
// stay valid for the life of the program.
const QList<KindInfo> &kindInfos()
{
    static const QList<KindInfo> infos{
        {KindAccounts, "Счета", QStyle::SP_DriveHDIcon, {2}},
        {KindWarehouses, "Склады", QStyle::SP_DirIcon, {1, 1001}},
        {KindManufacts, "Производство", QStyle::SP_ComputerIcon, {1}},
        {KindContractors, "Контрагенты", QStyle::SP_DirLinkIcon, {1, 2, 3}},
        {KindRepresentatives, "Представители", QStyle::SP_DirLinkIcon, {1, 2, 3}},
        {KindGoods, "Товар", QStyle::SP_FileIcon, {1, 1001}},
    };
    return infos;
}

// Linear search over the table. It returns nullptr for any kind without a node here, such as
// KindRepresentative; callers treat that as no icon or no rights.
const KindInfo *kindInfo(int kind)
{
    for (const KindInfo &info : kindInfos()) {
        if (info.kind == kind)
            return &info;
    }
    return nullptr;
}

// Whether the kind set asks for the node of the kind; the contractors node also serves a
// request for their representatives.
bool nodeWanted(KindSet kinds, quint8 kind)
{
    return hasKind(kinds, kind) ||
           (kind == KindContractors && hasKind(kinds, KindRepresentative));
}

bool isEmptyValue(const QVariant &value)
{
    // Null, invalid, or converting to an empty string. A value of 0 is therefore not empty.
    return value.isNull() || !value.isValid() || value.toString().isEmpty();
}

// Bold centred lines, with a picture over them when one is given.
QWidget *centredText(const QStringList &lines, QWidget *parent, const QIcon &picture = {})
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    // Stretches above and below keep the picture and text in the vertical middle of the page.
    layout->addStretch();
    if (!picture.isNull()) {
        auto *image = new QLabel(page);
        image->setPixmap(picture.pixmap(96, 96));
        image->setAlignment(Qt::AlignCenter);
        layout->addWidget(image);
    }
    auto *label = new QLabel(lines.join(QLatin1Char('\n')), page);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    layout->addWidget(label);
    layout->addStretch();
    return page;
}

} // namespace

TfVeskEntFrame::TfVeskEntFrame(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TfVeskEntFrame"));
    m_toolBar = new QToolBar(this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The right-click menu of the tree lists the actions added to it further down.
    m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);

    m_pages = new QStackedWidget(this);
    tsEmpty = centredText({QStringLiteral("Система автоматизированного учета"), QString(),
                           QStringLiteral("Выберите интересующий вас объект"),
                           QStringLiteral("в дереве для просмотра")},
                          m_pages, style()->standardIcon(QStyle::SP_DirHomeIcon));
    tsBsn = new QWidget(m_pages);
    auto *bsnLayout = new QVBoxLayout(tsBsn);
    m_lbBsn = new QLabel(tsBsn);
    m_lbBsn->setObjectName(QStringLiteral("lbBsn"));
    m_bsnChildren = new QListWidget(tsBsn);
    m_bsnChildren->setViewMode(QListView::ListMode);
    bsnLayout->addWidget(m_lbBsn);
    bsnLayout->addWidget(m_bsnChildren);
    m_accounts = new TfAccList(m_pages);
    m_accounts->setObjectName(QStringLiteral("fAccList1"));
    m_warehouses = new TfWHList(m_pages);
    m_warehouses->setObjectName(QStringLiteral("fWHList1"));
    m_manufacts = new TfManufactList(m_pages);
    m_manufacts->setObjectName(QStringLiteral("fManufactList1"));
    m_navigator = new TfCaNavigator(m_pages);
    m_navigator->setObjectName(QStringLiteral("fCaNavigator1"));
    m_representatives = new TfReprListVesk(m_pages);
    m_representatives->setObjectName(QStringLiteral("fReprListVesk1"));
    m_goods = new TfWare(m_pages);
    m_goods->setObjectName(QStringLiteral("fWareGoods"));
    // pageOf and nodeChanged switch pages through these ts* aliases, while openPage and the
    // getters use the typed members. Both refer to the same widgets.
    tsFin = m_accounts;
    tsWH = m_warehouses;
    tsManuf = m_manufacts;
    tsCA = m_navigator;
    tsRepr = m_representatives;
    tsGoods = m_goods;
    tsNoRights =
        centredText({QStringLiteral("У вас нет прав на просмотр данного раздела")}, m_pages);
    for (QWidget *page : {tsEmpty, tsBsn, tsFin, tsWH, tsManuf, tsCA, tsRepr, tsGoods,
                          tsNoRights}) {
        // Every page starts tagged NeverLoaded, the mark that nodeChanged compares against the
        // node's business before deciding to load.
        page->setProperty(TagProperty, NeverLoaded);
        m_pages->addWidget(page);
    }
    tsEmpty->setObjectName(QStringLiteral("tsEmpty"));
    tsBsn->setObjectName(QStringLiteral("tsBsn"));
    tsNoRights->setObjectName(QStringLiteral("tsNoRights"));
    m_pages->setCurrentWidget(tsEmpty);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_tree);
    splitter->addWidget(m_pages);
    splitter->setStretchFactor(1, 1);
    splitter->setCollapsible(0, false);
    // The user may still drag the tree down to half of MinTreeWidth. Only stored widths below the
    // full minimum are replaced, for example 50 becomes 220.
    m_tree->setMinimumWidth(MinTreeWidth / 2);
    int treeWidth = DefaultTreeWidth;
    try {
        const auto key = RegistryKey::open(registryPath(), false);
        if (key && key->valueExists(QStringLiteral("TreeView1Width")))
            treeWidth = qBound(0, key->readInteger(QStringLiteral("TreeView1Width")), 4000);
        if (treeWidth < MinTreeWidth)
            treeWidth = DefaultTreeWidth;
    } catch (const VeskError &) {
        // A damaged value keeps the default width.
    }
    // 600 is only the starting share of the pages; the stretch factor of 1 gives them any extra
    // room.
    splitter->setSizes({treeWidth, 600});
    RestoreGridLayout(m_goods->goodsGrid(), goodsGridKey());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_toolBar);
    layout->addWidget(splitter);

    aNewBsn = new QAction(style()->standardIcon(QStyle::SP_FileDialogNewFolder),
                          QStringLiteral("Создать бизнес"), this);
    aBsnProp = new QAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                           QStringLiteral("Редактировать бизнес"), this);
    aBsnProp->setEnabled(false);
    aShowTree = new QAction(style()->standardIcon(QStyle::SP_FileDialogListView),
                            QStringLiteral("Скрыть/показать дерево объектов"), this);
    aShowTree->setCheckable(true);
    aShowTree->setChecked(true);
    connect(aShowTree, &QAction::triggered, this, [this] {
        // The visibility is read back rather than trusting the toggled check state, so the check
        // matches the tree even after BuildObjectTree hid it. isVisibleTo(this) answers the same
        // whether or not the frame itself is shown yet.
        m_tree->setVisible(!m_tree->isVisibleTo(this));
        aShowTree->setChecked(m_tree->isVisibleTo(this));
    });
    // Businesses and their rights are kept by the application server's administrator (its
    // admin commands); the workstation only says so.
    connect(aNewBsn, &QAction::triggered, this, [this] {
        Dialogs::information(this, QStringLiteral("Создать бизнес"),
                             QStringLiteral("Новый бизнес заводит администратор сервера "
                                            "приложений."));
    });
    connect(aBsnProp, &QAction::triggered, this, [this] {
        Dialogs::information(this, QStringLiteral("Редактировать бизнес"),
                             CurrentBsnName() + QStringLiteral(" (код ") +
                                 CurrentBsnId().toString() +
                                 QStringLiteral(")\nСвойства бизнеса меняет администратор "
                                                "сервера приложений."));
    });
    m_toolBar->addAction(aNewBsn);
    m_toolBar->addAction(aBsnProp);
    m_toolBar->addSeparator();
    m_toolBar->addAction(aShowTree);
    m_toolBar->addSeparator();
    m_tree->addAction(aBsnProp);
    m_tree->addAction(aNewBsn);

    // A click makes a node current before selecting it, the keyboard and the opener select
    // it together: a node is shown once it is both, whichever signal comes last. Focus alone
    // makes the first node current without choosing it; the start page stays until then.
    const auto showChosenNode = [this] {
        QTreeWidgetItem *node = m_tree->currentItem();
        // The m_shownNode test stops the second of the two signals from loading the node that the
        // first one already showed.
        if (node && node->isSelected() && node != m_shownNode)
            selectNode(node);
    };
    connect(m_tree, &QTreeWidget::currentItemChanged, this, showChosenNode);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, showChosenNode);
    connect(m_bsnChildren, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        // nodeChanged fills this list from the business node's children in order, so the row
        // number picks the matching child; the bounds check covers a list out of step with the
        // tree.
        QTreeWidgetItem *business = m_tree->currentItem();
        const int row = m_bsnChildren->row(item);
        if (business && row >= 0 && row < business->childCount())
            selectNode(business->child(row));
    });
    const QList<ClientDataSet *> objectRows{
        m_accounts->dataSet(),
        m_warehouses->dataSet(),
        m_manufacts->dataSet(),
        m_navigator->contractors()->dataSet(),
        m_navigator->representatives()->dataSet(),
        m_representatives->dataSet(),
        m_goods->goods()};
    // A moved cursor or a reload in any page's rows is reported as currentChanged, which a
    // selector uses to refresh its label and OK button.
    for (ClientDataSet *rows : objectRows) {
        connect(rows, &ClientDataSet::currentRowChanged, this, &TfVeskEntFrame::currentChanged);
        connect(rows, &ClientDataSet::reset, this, &TfVeskEntFrame::currentChanged);
    }
    // Moving focus between the contractors and representatives lists can change CurrentKind, so it
    // is reported too.
    connect(m_navigator, &TfCaNavigator::focusedListChanged, this,
            &TfVeskEntFrame::currentChanged);

    // A frame that never opened (its window failed to open) has no layout worth keeping and
    // leaves the stored one as it was.
    m_layout = std::make_unique<FrameLayoutKeeper>(
        this, [] { return registryPath(); }, [](const QString &) {},
        [this](const QString &path) {
            if (auto key = RegistryKey::open(path, true)) {
                // A hidden tree (a selector of one node) has no width worth keeping.
                if (m_tree->isVisibleTo(this) && m_tree->width() >= MinTreeWidth)
                    key->writeInteger(QStringLiteral("TreeView1Width"), m_tree->width());
                key->writeBool(QStringLiteral("TreeView1Visible"), m_tree->isVisibleTo(this));
                // CurrentBsnId gives -1 when no node is current, and that value is what gets
                // written.
                key->writeInteger(QStringLiteral("ID_Bsn"), CurrentBsnId().toInt());
                key->writeInteger(QStringLiteral("ObjType"), CurrentKind());
            }
            SaveGridLayout(m_goods->goodsGrid(), goodsGridKey());
        });
}

QString TfVeskEntFrame::goodsGridKey()
{
    // The goods grid's key is joined to the root without a separator; kept as stored.
    QString root = RegistryKey::root();
    // An example: a root of "Soft\\App\\" gives "Soft\\AppfWareGoods\\grdList".
    if (root.endsWith(QLatin1Char('\\')))
        root.chop(1);
    return root + QStringLiteral("fWareGoods\\grdList");
}

QString TfVeskEntFrame::registryPath()
{
    return RegistryKey::root() + QStringLiteral("TfVeskEntFrame");
}

TfVeskEntFrame::~TfVeskEntFrame() = default;

void TfVeskEntFrame::OpenForFunction(const TSelectedObj &preselect, const QVariant &funcCode,
                                     const QVariant &goodsBlocked, KindSet kinds,
                                     bool selectionMode)
{
    // A tree built for every business open to the user for the function.
    BuildObjectTree(preselect, AllBusinesses, funcCode, goodsBlocked, kinds, selectionMode);
    // A single top-level node with no children means one business offering one kind. The tree is
    // hidden in that case, and the toolbar goes too, since its business actions have nothing to
    // act on.
    if (m_tree->topLevelItemCount() == 1 && m_tree->topLevelItem(0)->childCount() == 0)
        m_toolBar->hide();
}

void TfVeskEntFrame::OpenForBsn(const TSelectedObj &preselect, const QVariant &business,
                                const QVariant &goodsBlocked, KindSet kinds, bool selectionMode)
{
    BuildObjectTree(preselect, business, QVariant(), goodsBlocked, kinds, selectionMode);
}

void TfVeskEntFrame::OpenForBsnFiltered(const TSelectedObj &preselect, const QVariant &business,
                                        const QVariant &goodsBlocked, KindSet kinds,
                                        bool selectionMode, const QVariant &warehouse)
{
    // Kept for openPage's goods case, and set before building because the build may already open
    // the goods page.
    m_warehouse = warehouse;
    OpenForBsn(preselect, business, goodsBlocked, kinds, selectionMode);
}

void TfVeskEntFrame::BuildObjectTree(const TSelectedObj &preselect, const QVariant &business,
                                     const QVariant &funcCode, const QVariant &goodsBlocked,
                                     KindSet kinds, bool selectionMode)
{
    WaitCursor wait;
    // The state is stored first, because nodes chosen during the build read m_kinds, m_preselect,
    // m_goodsBlocked and m_selectionMode through nodeChanged and openPage.
    m_business = business;
    m_goodsBlocked = goodsBlocked;
    m_kinds = kinds;
    m_selectionMode = selectionMode;
    m_preselect = preselect;
    // A null business never takes the every-business path, whatever its toInt() gives.
    if (business.toInt() == AllBusinesses && !business.isNull()) {
        DM->LoadBusinessList(m_businesses, DM->id_User, funcCode);
        if (m_businesses.isEmpty())
            throw VeskError(QStringLiteral("Нет прав на работу ни с одним бизнесом"));
        // With one business, its kind nodes go at the top level with no business node. With
        // several, each business gets a "Бизнес: " node holding its kinds.
        if (m_businesses.size() == 1) {
            addKindNodes(nullptr, m_businesses.first().ID);
        } else {
            for (const TBsnObj &each : std::as_const(m_businesses)) {
                QTreeWidgetItem *node = addNode(
                    nullptr, {KindBusiness, each.ID, QStringLiteral("Бизнес: ") + each.Name});
                addKindNodes(node, each.ID);
            }
        }
    } else {
        addKindNodes(nullptr, business);
    }
    m_tree->expandAll();
    try {
        PreselectObject(preselect);
    } catch (const ConnectionLost &) {
        throw;
    } catch (const VeskError &) {
        // The tree stays as built when the object cannot be found.
    }
    // Counts every node at every depth. One node means a single business and a single kind, for
    // example a goods-only selector over one business.
    QTreeWidgetItemIterator count(m_tree);
    int nodes = 0;
    for (; *count; ++count)
        ++nodes;
    if (nodes == 1) {
        // A node the preselection chose keeps the page it positioned.
        if (m_tree->currentItem() != m_tree->topLevelItem(0))
            selectNode(m_tree->topLevelItem(0));
        // With only one node there is no business to create or edit, and no tree worth showing.
        aNewBsn->setEnabled(false);
        aBsnProp->setEnabled(false);
        m_tree->hide();
        aShowTree->setChecked(false);
    }
}

void TfVeskEntFrame::addKindNodes(QTreeWidgetItem *parent, const QVariant &business)
{
    for (const KindInfo &info : kindInfos()) {
        // A request for representatives of contractors also adds the contractors node, where those
        // representatives are listed.
        if (nodeWanted(m_kinds, info.kind))
            addNode(parent, {info.kind, business, QString::fromUtf8(info.caption)});
    }
}

QTreeWidgetItem *TfVeskEntFrame::addNode(QTreeWidgetItem *parent, const TEObj &object)
{
    auto *node = parent ? new QTreeWidgetItem(parent, {object.Caption})
                        : new QTreeWidgetItem(m_tree, {object.Caption});
    // The TEObj is held by a shared pointer, so a node's data can be copied without copying the
    // object. nodeObject reads it back.
    node->setData(0, ObjectRole, QVariant::fromValue(std::make_shared<const TEObj>(object)));
    const KindInfo *info = kindInfo(object.Kind);
    // Kind nodes take their table icon; a node of a kind outside the table, such as a business,
    // gets the home icon when it has a business id.
    if (info)
        node->setIcon(0, style()->standardIcon(info->icon));
    else if (!object.BsnId.isNull())
        node->setIcon(0, style()->standardIcon(QStyle::SP_DirHomeIcon));
    return node;
}

const TEObj *TfVeskEntFrame::nodeObject(const QTreeWidgetItem *item) const
{
    // It returns nullptr for a null item, or for an item without data of this type. The pointer
    // stays valid while the node keeps its data.
    if (!item)
        return nullptr;
    const QVariant data = item->data(0, ObjectRole);
    if (data.metaType() != QMetaType::fromType<TEObjHolder>())
        return nullptr;
    return data.value<TEObjHolder>().get();
}

void TfVeskEntFrame::selectNode(QTreeWidgetItem *node)
{
    // A node that is already current emits no new signal, so it is shown here directly. Otherwise
    // setCurrentItem also selects the node, and the signals come back through showChosenNode to
    // this first branch.
    if (m_tree->currentItem() == node) {
        // Marked before loading, so signals raised while loading do not show the same node again.
        m_shownNode = node;
        // A page that failed to load (a lost connection) loads again when chosen again.
        if (!runGuarded([this, node] { nodeChanged(node); }))
            m_shownNode = nullptr;
    } else {
        m_tree->setCurrentItem(node);
    }
}

bool TfVeskEntFrame::allowed(const TEObj &object) const
{
    // Business nodes carry no right of their own, and kinds outside the table are denied.
    if (object.Kind == KindBusiness)
        return true;
    const KindInfo *info = kindInfo(object.Kind);
    if (!info)
        return false;
    // One passing right for the node's business is enough.
    for (int right : info->rights) {
        if (DM->CheckRight(right, object.BsnId))
            return true;
    }
    return false;
}

QWidget *TfVeskEntFrame::pageOf(quint8 kind) const
{
    switch (kind) {
    case KindContractors:
        return tsCA;
    case KindRepresentatives:
        return tsRepr;
    case KindGoods:
        return tsGoods;
    // Only accounts, warehouses and manufacturing units have a list page. Any other kind gets
    // nullptr, which nodeChanged shows as no rights.
    default:
        return list(kind);
    }
}

TfObjList *TfVeskEntFrame::list(quint8 kind) const
{
    switch (kind) {
    case KindAccounts:
        return m_accounts;
    case KindWarehouses:
        return m_warehouses;
    case KindManufacts:
        return m_manufacts;
    default:
        return nullptr;
    }
}

void TfVeskEntFrame::openPage(quint8 kind, const QVariant &business)
{
    switch (kind) {
    case KindContractors:
        m_navigator->OpenNavigator(QVariant(), business, true, -1, true, false, QVariant(), false);
        break;
    case KindRepresentatives:
        m_representatives->OpenReprListVesk(QVariant(), false, true, false, business);
        break;
    case KindGoods:
        // The preselected object's id is passed so that the goods list opens positioned on it; a
        // stored warehouse limits the list to that warehouse.
        if (m_warehouse.isNull())
            m_goods->OpenGoods(m_preselect.ObjId, business, m_goodsBlocked);
        else
            m_goods->OpenGoodsForWarehouse(m_preselect.ObjId, business, m_goodsBlocked,
                                           m_warehouse);
        break;
    default:
        // Reached only for the list kinds, since nodeChanged checks pageOf first. In selection
        // mode the list opens for choosing, otherwise for editing.
        list(kind)->OpenObjectList(business, false, !m_selectionMode, m_selectionMode);
        break;
    }
}

void TfVeskEntFrame::nodeChanged(QTreeWidgetItem *node)
{
    const TEObj *object = nodeObject(node);
    // Disabled first, and enabled again at the end only when a business node was shown.
    aBsnProp->setEnabled(false);
    if (!object)
        return;
    QWidget *page = object->Kind == KindBusiness ? tsBsn : pageOf(object->Kind);
    // A kind without a page, or a node whose business lacks every right of its kind, shows the
    // no-rights page. currentChanged is still emitted so that a selector disables OK.
    if (!page || !allowed(*object)) {
        m_pages->setCurrentWidget(tsNoRights);
        Q_EMIT currentChanged();
        return;
    }
    m_lbBsn->setText(object->Caption);
    if (object->Kind == KindBusiness) {
        m_bsnChildren->clear();
        for (int i = 0; i < node->childCount(); ++i)
            new QListWidgetItem(node->child(i)->icon(0), node->child(i)->text(0), m_bsnChildren);
    } else {
        // The contractors and representatives pages follow changes made elsewhere, so they
        // are read again on every visit; the others only for another business.
        const bool everyTime =
            object->Kind == KindContractors || object->Kind == KindRepresentatives;
        const int loaded = page->property(TagProperty).toInt();
        // An example: the warehouses page tagged 5 is not reloaded for business 5, but is reloaded
        // for business 7 and then tagged 7. A null business always reloads.
        if (everyTime || object->BsnId.isNull() || loaded != object->BsnId.toInt())
            openPage(object->Kind, object->BsnId);
    }
    m_pages->setCurrentWidget(page);
    // An empty business is stored as -1.
    page->setProperty(TagProperty, isEmptyValue(object->BsnId) ? -1 : object->BsnId.toInt());
    aBsnProp->setEnabled(object->Kind == KindBusiness);
    Q_EMIT currentChanged();
}

// For each preselectable kind, this asks the server which business owns the object, selects that
// business's kind node, and opens or positions the page on the object. The server calls return
// their out values in args. Any step that finds nothing leaves the tree as it is.
void TfVeskEntFrame::PreselectObject(const TSelectedObj &preselect)
{
    const QVariant id = preselect.ObjId;
    if (isEmptyValue(id))
        return;
    auto &server = DM->connection();
    switch (preselect.Kind) {
    case KindAccounts:
    case KindWarehouses:
    case KindManufacts: {
        static const QHash<int, QString> methods{{KindAccounts, QStringLiteral("UNSel_AccBsn")},
                                                 {KindWarehouses, QStringLiteral("UNSel_WHBsn")},
                                                 {KindManufacts, QStringLiteral("UNSel_ManufBsn")}};
        QVariantList args{id, QVariant(), QVariant()};
        // A result of 1 means the object was found, and args[1] then holds its business.
        if (server.call(methods.value(preselect.Kind), args).toInt() != 1)
            return;
        const QVariant business = args.value(1);
        if (!SelectKindNode(business, preselect.Kind))
            return;
        TfObjList *objects = list(preselect.Kind);
        objects->OpenObjectList(business, false, false, false, id);
        // The tag records that the page now holds this business, so a later visit to the node does
        // not reload it and lose the position.
        objects->setProperty(TagProperty, business.toInt());
        return;
    }
    case KindContractors: {
        QVariant business = m_business;
        // An id of -1 skips the lookup and uses the business the frame was opened for.
        if (id.toInt() != -1) {
            QVariantList args{id, QVariant(), QVariant()};
            business = server.call(QStringLiteral("UNSel_CABsn"), args);
        }
        if (business.toInt() != -1 && SelectKindNode(business, KindContractors)) {
            m_navigator->OpenNavigator(id, business, true, -1, true, false, QVariant(), false);
        }
        return;
    }
    case KindRepresentative: {
        QVariantList args{id, QVariant(), QVariant(), QVariant()};
        const QVariant business = server.call(QStringLiteral("UNSel_ReprBsn"), args);
        if (business.toInt() == -1 || !SelectKindNode(business, KindContractors))
            return;
        // args[3] holds the representative's contractor. A representative without one is looked
        // for in the group of representatives without a contractor.
        const QVariant contractor = isEmptyValue(args.value(3)) ? QVariant() : args.value(3);
        if (contractor.isNull()) {
            m_navigator->groupTree()->SelectGroup(TfCAGroupList::NoContractor);
        } else {
            m_navigator->OpenNavigator(contractor, business, true, -1, true, false, QVariant(),
                                       false);
        }
        m_navigator->LocateRepresentative(id);
        // Focus on the representatives list makes CurrentKind report a single representative.
        m_navigator->focusRepresentatives();
        return;
    }
    case KindGoods: {
        QVariantList args{id};
        const QVariant business = server.call(QStringLiteral("UNSel_PL_GoodsInf"), args);
        // Only the node is chosen; openPage positions the goods list on m_preselect.ObjId when the
        // page loads.
        SelectKindNode(business, KindGoods);
        return;
    }
    case KindRepresentatives: {
        QVariantList args{id, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
        // The business comes back in args[5].
        if (server.call(QStringLiteral("UNSel_ReprBsn_v2"), args).toInt() == 1 &&
            SelectKindNode(args.value(5), KindRepresentatives))
            m_representatives->LocateRepresentative(id);
        return;
    }
    default:
        return;
    }
}

bool TfVeskEntFrame::SelectKindNode(const QVariant &business, quint8 kind)
{
    // In a one-business tree, or a tree built for this very business, the kind nodes are searched
    // everywhere. Otherwise the business's top-level node is found and shown first, and only its
    // children are searched.
    const bool single = m_businesses.size() == 1 && m_businesses.first().ID == business;
    QTreeWidgetItem *parent = nullptr;
    if (!single && !(m_business.toInt() != AllBusinesses && m_business == business)) {
        for (int i = 0; i < m_tree->topLevelItemCount() && !parent; ++i) {
            const TEObj *object = nodeObject(m_tree->topLevelItem(i));
            if (object && object->Kind == KindBusiness && object->BsnId == business)
                parent = m_tree->topLevelItem(i);
        }
        // A business absent from the tree means the object cannot be shown; false tells the caller
        // to stop.
        if (!parent)
            return false;
        selectNode(parent);
    }
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if (parent && (*it)->parent() != parent)
            continue;
        const TEObj *object = nodeObject(*it);
        if (object && object->Kind == kind) {
            selectNode(*it);
            return true;
        }
    }
    return false;
}

QVariant TfVeskEntFrame::CurrentBsnId() const
{
    const TEObj *object = nodeObject(m_tree->currentItem());
    // A kind node reports the business it sits under. With no current node the result is -1.
    return object ? object->BsnId : QVariant(-1);
}

QString TfVeskEntFrame::CurrentBsnName() const
{
    return DM->BusinessNameByID(CurrentBsnId());
}

quint8 TfVeskEntFrame::CurrentKind() const
{
    const TEObj *object = nodeObject(m_tree->currentItem());
    // 0 when no node is current.
    if (!object)
        return 0;
    // The contractors node reports a single representative when the kind set asks for one and the
    // navigator's focus is on its representatives list.
    if (object->Kind == KindContractors && hasKind(m_kinds, KindRepresentative) &&
        m_navigator->representativesFocused())
        return KindRepresentative;
    return object->Kind;
}

TfObjList *TfVeskEntFrame::currentList() const
{
    TfObjList *objects = list(CurrentKind());
    return objects && m_pages->currentWidget() == objects ? objects : nullptr;
}

VeskGrid *TfVeskEntFrame::currentGrid() const
{
    const quint8 kind = CurrentKind();
    // nullptr whenever the page on view is not the kind's own page, such as the business or
    // no-rights page. A single representative lives on the contractors page. eventFilter and
    // currentObject rely on this.
    if (m_pages->currentWidget() != pageOf(kind == KindRepresentative ? quint8(KindContractors) : kind))
        return nullptr;
    switch (kind) {
    case KindContractors:
        return m_navigator->contractors()->grid();
    case KindRepresentative:
        return m_navigator->representatives()->grid();
    case KindRepresentatives:
        return m_representatives->grid();
    case KindGoods:
        return m_goods->goodsGrid();
    default:
        return list(kind) ? list(kind)->grid() : nullptr;
    }
}

QList<VeskGrid *> TfVeskEntFrame::objectGrids() const
{
    return {m_accounts->grid(),
            m_warehouses->grid(),
            m_manufacts->grid(),
            m_navigator->contractors()->grid(),
            m_navigator->representatives()->grid(),
            m_representatives->grid(),
            m_goods->goodsGrid()};
}

TfVeskEntFrame::FocusedObject TfVeskEntFrame::currentObject() const
{
    // With no grid there is nothing focused to report.
    if (!currentGrid())
        return {};
    switch (CurrentKind()) {
    case KindContractors:
        return {m_navigator->focusedContractorId(), m_navigator->focusedContractorName()};
    case KindRepresentative:
        return {m_navigator->focusedRepresentativeId(), m_navigator->focusedRepresentativeName()};
    case KindRepresentatives:
        return {m_representatives->currentId(), m_representatives->currentName()};
    case KindGoods:
        return {m_goods->focusedGoodsId(), m_goods->focusedGoodsName()};
    // Reaching here, currentGrid has shown that the page on view is the kind's list, so
    // currentList is not null.
    default:
        return {currentList()->currentId(), currentList()->currentName()};
    }
}

QVariant TfVeskEntFrame::CurrentObjId() const
{
    return currentObject().id;
}

QString TfVeskEntFrame::CurrentObjName() const
{
    return currentObject().name;
}

QVariant TfVeskEntFrame::CurrentParentId() const
{
    if (CurrentKind() != KindRepresentative)
        return {};
    // The contractor is read from the focused representative's row.
    return CurrentFieldValue(*m_navigator->representatives()->dataSet(),
                             QStringLiteral("id_ContrAgent"));
}

QString TfVeskEntFrame::CurrentParentName() const
{
    if (CurrentKind() != KindRepresentative)
        return {};
    return CurrentFieldValue(*m_navigator->representatives()->dataSet(),
                             QStringLiteral("CAName"))
        .toString();
}

bool TfVeskEntFrame::CanAccept() const
{
    // The kind must be in the set and an object must be focused. With the set holding only a
    // single representative, for example, OK stays off while the contractors list has focus, and
    // turns on once a representative is focused.
    return hasKind(m_kinds, CurrentKind()) && !CurrentObjId().isNull();
}

} // namespace vesk
