/*
 * The goods catalogue frame: a category tree on the left, and on the right either a list of the
 * selected category's sub-categories or, for a leaf category, the goods list with a name filter
 * above the per-warehouse remainders of the focused goods. The tree's categoryChanged leads to
 * onCategoryChanged, which picks the page and loads goods. Every change of the current goods row,
 * or a reset of the list, restarts a single-shot timer that reloads the remainders. OpenGoods must
 * be called first to set the business and build the tree; it also reads the stored layout once,
 * and the destructor writes it back if the frame was ever shown. The code search and the name
 * finder both end in LocateGoods.
 */
#include "fWare.h"

#include "ClientDataSet.h"
#include "ControlHelpers.h"
#include "Dialogs.h"
#include "FormatTools.h"
#include "FrameLayoutKeeper.h"
#include "GridExport.h"
#include "GridLayout.h"
#include "LayoutPersistence.h"
#include "MainStatus.h"
#include "RegistryKey.h"
#include "ServerConnection.h"
#include "VeskApplication.h"
#include "VeskError.h"
#include "VeskGrid.h"
#include "WaitCursor.h"
#include "WareFinder.h"
#include "WareProp.h"
#include "fWareCtgTree.h"
#include "uDM.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScopeGuard>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vesk {

namespace {

// Moving quickly through the list restarts the timer each time, so only the row the user stops on
// is queried.
constexpr int RemaindersDelayMs = 200;
constexpr int CodeTailLength = 5;
constexpr int ShortestCodeWithTail = 9;
// Prefix for the code history entries under this frame's settings key.
const QString HistoryPrefix = QStringLiteral("WareValue");

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

TfWare::TfWare(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TfWare"));
    m_status = new FrameStatus(this, 1);
    m_goods = new ClientDataSet(this);
    m_goods->setObjectName(QStringLiteral("cdsGoods"));
    m_goods->setProviderName(QStringLiteral("dsGoods"));
    m_goods->addParam(QStringLiteral("@id_Ctg_Goods"), FieldType::Integer);
    m_goods->addParam(QStringLiteral("@Disabled"), FieldType::Boolean);
    m_goods->addParam(QStringLiteral("@id_business"), FieldType::Integer);
    // A case-insensitive substring match on Name against the trimmed filter text; empty text is
    // contained in every name, so it lets all rows through.
    m_goods->setOnFilterRecord([this](ClientDataSet &rows) {
        return rows.fieldByName(QStringLiteral("Name"))
            ->asString()
            .toUpper()
            .contains(m_nameFilter->text().trimmed().toUpper());
    });
    // The code column: the bar code as stored, kept apart so its display can change alone.
    m_goods->addCalculatedField(QStringLiteral("BC"), FieldType::String, 20);
    // An empty bar code becomes a null value, so the column stays blank rather than holding an
    // empty string.
    m_goods->setOnCalcFields([](ClientDataSet &rows) {
        const QString barCode = rows.fieldByName(QStringLiteral("BarCode"))->asString();
        rows.fieldByName(QStringLiteral("BC"))
            ->setValue(barCode.isEmpty() ? QVariant() : QVariant(barCode));
    });
    m_remainders = new ClientDataSet(this);
    m_remainders->setObjectName(QStringLiteral("cdsPriceList"));
    m_remainders->setProviderName(QStringLiteral("dsPriceList_G"));
    m_remainders->addParam(QStringLiteral("@id_Goods"), FieldType::Integer);
    // Flag is 0 for the preferred warehouse and 1 for the rest; the ixFLAG index below therefore
    // puts the preferred row first.
    m_remainders->addCalculatedField(QStringLiteral("Flag"), FieldType::Integer);
    m_remainders->addCalculatedField(QStringLiteral("Delta"), FieldType::Float)
        ->setDisplayFormat(QStringLiteral("0.00"));
    m_remainders->addCalculatedField(QStringLiteral("DeltaRez"), FieldType::Float)
        ->setDisplayFormat(QStringLiteral("0.00"));
    m_remainders->addIndex(QStringLiteral("ixFLAG"), QStringLiteral("FLAG"));
    m_remainders->setIndexName(QStringLiteral("ixFLAG"));
    // m_warehouse is read at each calculation, so a warehouse set by OpenGoodsForWarehouse counts
    // from the next open of the remainders.
    m_remainders->setOnCalcFields(
        [this](ClientDataSet &rows) { calcRemainder(rows, m_warehouse); });
    // Without DM the datasets get no connection.
    if (DM) {
        m_goods->setConnection(&DM->connection());
        m_remainders->setConnection(&DM->connection());
    }

    m_tree = new TfWareCtgTree(this);
    m_tree->setMinimumWidth(10);

    // Goods page: filter, list, remainders.
    m_toolBar = new QToolBar(this);
    // Every toolbar and menu action below is built here, with its handler passed through
    // runGuarded.
    auto make = [this](const QString &caption, QStyle::StandardPixmap icon, auto run) {
        auto *action = new QAction(style()->standardIcon(icon), caption, this);
        connect(action, &QAction::triggered, this, [run] { runGuarded([&] { run(); }); });
        return action;
    };
    aNewWare = make(text("Новый товар"), QStyle::SP_FileIcon, [this] { newGoods(); });
    aPropWare =
        make(text("Свойства товара"), QStyle::SP_FileDialogDetailedView, [this] { editGoods(); });
    aRefresheWare =
        make(text("Обновить"), QStyle::SP_BrowserReload, [this] {
            // Refresh does nothing on the sub-category page; on the goods page it reloads and
            // keeps the focused goods by id.
            if (goodsPageShown())
                loadGoods(focusedGoodsId());
        });
    aGreedToExcel = make(text("Экспортировать в Excel"), QStyle::SP_DialogSaveButton, [this] {
        // The frame stays still while its list is read.
        setEnabled(false);
        // The guard enables the frame again even when the export throws.
        const auto enableAgain = qScopeGuard([this] { setEnabled(true); });
        ExportGridToExcel(m_goodsGrid, m_tree->SelectedCategoryName());
    });
    aFindByName = make(text("Поиск по названию"), QStyle::SP_FileDialogContentsView,
                       [this] { findByName(); });
    aReserveDetails = make(text("Детализация резервов"), QStyle::SP_FileDialogInfoView,
                           [this] { showReserve(); });
    m_toolBar->addAction(aNewWare);
    m_toolBar->addAction(aPropWare);
    m_toolBar->addSeparator();
    m_toolBar->addAction(aRefresheWare);

    m_nameFilter = new QLineEdit(this);
    m_nameFilter->setObjectName(QStringLiteral("edNameFilter"));
    m_goodsGrid = new VeskGrid(this);
    m_goodsGrid->setObjectName(QStringLiteral("grdList"));
    m_goodsGrid->setTitleButtons(true);
    m_goodsGrid->setDataSet(m_goods, {{QStringLiteral("Name"), text("Наименование")},
                                      {QStringLiteral("BC"), text("Код")}});
    // Rows with Disabled set are grey and struck out, rows with a null ID_Main are bold; findField
    // lets either field be absent without a fault.
    m_goodsGrid->setItemDelegate(new RowLookDelegate(
        [this](int row) {
            RowLook look;
            const Field *blocked = m_goods->findField(QStringLiteral("Disabled"));
            const Field *main = m_goods->findField(QStringLiteral("ID_Main"));
            look.greyStrikeOut = blocked && m_goods->valueAt(row, blocked->index()).toBool();
            look.bold = main && m_goods->valueAt(row, main->index()).isNull();
            return look;
        },
        m_goodsGrid));
    m_goodsGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *goodsPopup = new QMenu(this);
    goodsPopup->addAction(aNewWare);
    goodsPopup->addAction(aGreedToExcel);
    goodsPopup->addSeparator();
    goodsPopup->addAction(aPropWare);
    // The click point comes in viewport coordinates, hence the mapping from the viewport.
    connect(m_goodsGrid, &QWidget::customContextMenuRequested, this, [this, goodsPopup](QPoint p) {
        goodsPopup->popup(m_goodsGrid->viewport()->mapToGlobal(p));
    });
    // Going through the action's enabled state means a double click on an empty list does nothing.
    connect(m_goodsGrid, &QAbstractItemView::doubleClicked, this, [this] {
        if (aPropWare->isEnabled())
            aPropWare->trigger();
    });

    m_remaindersGrid = new VeskGrid(this);
    m_remaindersGrid->setObjectName(QStringLiteral("RxDBGrid1"));
    m_remaindersGrid->setDataSet(
        m_remainders, {{QStringLiteral("WarehouseName"), text("Склад")},
                       {QStringLiteral("TotalAmount"), text("Кол-во"), QStringLiteral("0.00")},
                       {QStringLiteral("MeasureName"), text("Ед. изм")},
                       {QStringLiteral("TotalSum"), text("Сумма"), QStringLiteral("#,##0.00")},
                       {QStringLiteral("Price"), text("Цена"), QStringLiteral("#,##0.00")},
                       {QStringLiteral("DeltaRez"), text("Резерв")},
                       {QStringLiteral("Delta"), text("Разница")},
                       {QStringLiteral("TotalAmountRez"), {}, {}, {}, false},
                       {QStringLiteral("TotalAmountSend"), {}, {}, {}, false}});
    m_remaindersGrid->setItemDelegate(
        new RowLookDelegate([this](int row) { return remainderLook(row); }, m_remaindersGrid));
    m_remaindersGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *remaindersPopup = new QMenu(this);
    remaindersPopup->addAction(aReserveDetails);
    connect(m_remaindersGrid, &QWidget::customContextMenuRequested, this,
            [this, remaindersPopup](QPoint p) {
                // Reserve details are offered only when the current remainders row has a positive
                // reserved amount.
                aReserveDetails->setEnabled(
                    m_remainders->isActive() &&
                    m_remainders->fieldByName(QStringLiteral("TotalAmountRez"))->asFloat() > 0);
                remaindersPopup->popup(m_remaindersGrid->viewport()->mapToGlobal(p));
            });
    auto *remaindersPanel = new QWidget(this);
    auto *remaindersLayout = new QVBoxLayout(remaindersPanel);
    remaindersLayout->setContentsMargins(0, 0, 0, 0);
    remaindersLayout->addWidget(new QLabel(text("Остатки по складам"), remaindersPanel));
    remaindersLayout->addWidget(m_remaindersGrid);

    auto *goodsPage = new QWidget(this);
    goodsPage->setObjectName(QStringLiteral("tsWare"));
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(text("Наименование:"), goodsPage));
    filterRow->addWidget(m_nameFilter);
    m_rightSplitter = new QSplitter(Qt::Vertical, goodsPage);
    auto *listPanel = new QWidget(m_rightSplitter);
    auto *listLayout = new QVBoxLayout(listPanel);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(m_toolBar);
    listLayout->addLayout(filterRow);
    listLayout->addWidget(m_goodsGrid);
    m_rightSplitter->addWidget(listPanel);
    m_rightSplitter->addWidget(remaindersPanel);
    auto *goodsLayout = new QVBoxLayout(goodsPage);
    goodsLayout->setContentsMargins(0, 0, 0, 0);
    goodsLayout->addWidget(m_rightSplitter);

    m_subCategories = new QListWidget(this);
    m_subCategories->setObjectName(QStringLiteral("lvSubCategories"));
    connect(m_subCategories, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        runGuarded([&] { m_tree->LocateCategory(item->data(Qt::UserRole)); });
    });
    // Page 0 is the sub-category list and page 1 the goods; goodsPageShown and onCategoryChanged
    // depend on this order.
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(m_subCategories);
    m_pages->addWidget(goodsPage);

    // Search by code.
    m_code = new QComboBox(this);
    m_code->setObjectName(QStringLiteral("cbCode"));
    m_code->setEditable(true);
    m_code->setInsertPolicy(QComboBox::NoInsert);
    auto *searchButton = new QToolButton(this);
    searchButton->setObjectName(QStringLiteral("btnSearchCode"));
    searchButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    // The button and Enter in the combo both search for the combo's current text.
    auto search = [this] { runGuarded([this] { SearchByCode(m_code->currentText()); }); };
    connect(searchButton, &QToolButton::clicked, this, search);
    RunOnEnter(m_code, [this] { SearchByCode(m_code->currentText()); });
    auto *codeRow = new QHBoxLayout;
    codeRow->addWidget(new QLabel(text("Найти по коду:"), this));
    codeRow->addWidget(m_code, 1);
    codeRow->addWidget(searchButton);
    auto *findButton = new QToolButton(this);
    findButton->setDefaultAction(aFindByName);
    codeRow->addWidget(findButton);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(codeRow);
    rightLayout->addWidget(m_pages);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(right);
    // Until the user sets his own, the goods get most of the width.
    m_splitter->setStretchFactor(1, 3);
    m_splitter->setSizes({250, 750});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    // Single-shot, so a burst of goodsChanged calls ends in one reload 200 ms after the last.
    m_remaindersTimer = new QTimer(this);
    m_remaindersTimer->setSingleShot(true);
    m_remaindersTimer->setInterval(RemaindersDelayMs);
    connect(m_remaindersTimer, &QTimer::timeout, this,
            [this] { runGuarded([this] { reloadRemaindersNow(); }); });
    connect(m_goods, &ClientDataSet::currentRowChanged, this, &TfWare::goodsChanged);
    // A reset, such as a reload or refilter, counts as a row change so the status and remainders
    // follow it.
    connect(m_goods, &ClientDataSet::reset, this, &TfWare::goodsChanged);
    connect(m_nameFilter, &QLineEdit::textChanged, this, [this] {
        if (!m_goods->isActive())
            return;
        m_goods->setFiltered(false); // the handler reads the edit: filter anew
        m_goods->setFiltered(true);
    });
    connect(m_tree, &TfWareCtgTree::categoryChanged, this,
            [this] { runGuarded([this] { onCategoryChanged(); }); });
    // Sets the actions for the state before any category is chosen.
    updateActions();
}

TfWare::~TfWare()
{
    try {
        // A frame never shown (its window failed to open) leaves the stored layout alone.
        if (!m_layoutKey.isEmpty() && m_everShown)
            writeLayout();
    } catch (...) {
        // An unwritable settings store must not stop the window from closing.
    }
}

void TfWare::showEvent(QShowEvent *event)
{
    // Read by the destructor to decide whether the layout is written.
    m_everShown = true;
    QWidget::showEvent(event);
}

void TfWare::readLayout()
{
    // A non-empty key means the layout was already read; the key is set before anything is
    // restored, so a failure further down still stops a second read.
    if (!m_layoutKey.isEmpty())
        return;
    // Kept from here on: the form is half gone by the time the layout is written. This frame's
    // values live under the class name of its form (the others' under the form's name).
    const QWidget *form = OwnerForm(this);
    // With no owner form, or when the frame is its own form, the key stays empty and the
    // destructor writes nothing.
    if (!form || form == this)
        return;
    const QString formClass = QString::fromLatin1(form->metaObject()->className());
    // The namespace is cut off at the last colon: for a class "ns::TForm" the key is the root plus
    // "TForm\TfWare"; a name without a colon is used whole, since lastIndexOf gives -1.
    m_layoutKey = RegistryKey::root() + formClass.mid(formClass.lastIndexOf(u':') + 1) +
                  QStringLiteral("\\TfWare");
    // The grid layouts sit under fixed names at the root, not under the form's key, so every form
    // holding this frame shares them.
    RestoreGridLayout(m_goodsGrid, RegistryKey::root() + QStringLiteral("grdList"));
    RestoreGridLayout(m_remaindersGrid, RegistryKey::root() + QStringLiteral("RxDBGrid1"));
    // The preferred warehouse comes first whatever order was saved.
    m_remainders->addIndex(QStringLiteral("ixFLAG"), QStringLiteral("FLAG"));
    m_remainders->setIndexName(QStringLiteral("ixFLAG"));
    // When the key cannot be opened the history and splitter sizes keep their defaults.
    const auto key = RegistryKey::open(m_layoutKey, false);
    if (!key)
        return;
    QStringList history;
    ReadStringList(*key, history, HistoryPrefix);
    m_code->addItems(history);
    // No history entry is preselected; the code edit starts empty.
    m_code->setCurrentIndex(-1);
    if (key->valueExists(QStringLiteral("TreeView1Width")))
        m_splitter->setSizes(
            {std::max(10, key->readInteger(QStringLiteral("TreeView1Width"))), width()});
    if (key->valueExists(QStringLiteral("RxDBGrid1Height")))
        m_rightSplitter->setSizes({height(), key->readInteger(QStringLiteral("RxDBGrid1Height"))});
}

void TfWare::writeLayout() const
{
    // The grids are saved before the key is opened, so they are stored even when the key is not.
    SaveGridLayout(m_goodsGrid, RegistryKey::root() + QStringLiteral("grdList"));
    SaveGridLayout(m_remaindersGrid, RegistryKey::root() + QStringLiteral("RxDBGrid1"));
    auto key = RegistryKey::open(m_layoutKey, true);
    if (!key)
        return;
    QStringList history;
    // The whole drop-down list is stored in its current order.
    for (int i = 0; i < m_code->count(); ++i)
        history << m_code->itemText(i);
    WriteStringList(*key, history, HistoryPrefix);
    // value() gives 0 if the splitter reports no sizes.
    key->writeInteger(QStringLiteral("TreeView1Width"), m_splitter->sizes().value(0));
    key->writeInteger(QStringLiteral("RxDBGrid1Height"), m_rightSplitter->sizes().value(1));
}

void TfWare::OpenGoods(const QVariant &goodsId, const QVariant &business,
                       const QVariant &blockedFilter)
{
    // Only VeskError is swallowed; any other exception leaves OpenGoods.
    try {
        readLayout();
    } catch (const VeskError &) {
        // A damaged stored layout leaves the rest as designed.
    }
    m_business = business;
    m_blockedFilter = blockedFilter;
    // -1 means no category until the tree reports a selection.
    m_category = -1;
    // Closed first so goods of a former business or category are not shown while the tree is
    // rebuilt.
    m_goods->close();
    m_tree->BuildCategoryTree(business, blockedFilter);
    // A null id just shows the tree.
    if (!goodsId.isNull())
        LocateGoods(goodsId);
    updateActions();
}

void TfWare::OpenGoodsForWarehouse(const QVariant &goodsId, const QVariant &business,
                                   const QVariant &blockedFilter, const QVariant &warehouse)
{
    m_warehouse = warehouse;
    OpenGoods(goodsId, business, blockedFilter);
}

QVariant TfWare::focusedGoodsId() const
{
    // A null result means no goods is focused; the actions, remainders and editing all treat it
    // that way.
    if (!m_goods->isActive() || m_goods->isEmpty())
        return {};
    return m_goods->fieldByName(QStringLiteral("id_Goods"))->value();
}

QString TfWare::focusedGoodsName() const
{
    return focusedGoodsId().isNull() ? QString()
                                     : m_goods->fieldByName(QStringLiteral("Name"))->asString();
}

QVariant TfWare::currentCategory() const
{
    return m_tree->SelectedCategoryId();
}

QVariant TfWare::currentBusiness() const
{
    return m_tree->CurrentBusiness();
}

bool TfWare::goodsPageShown() const
{
    return m_pages->currentIndex() == 1;
}

void TfWare::onCategoryChanged()
{
    const TDBObjectParented *node = m_tree->selectedCategory();
    // A leaf has a non-null, non-negative id and no children; updateActions uses the same test for
    // "Новый товар".
    const bool leaf = node && !node->ID.isNull() && node->ID.toInt() >= 0 && node->CldCnt == 0;
    m_category = node ? node->ID : QVariant(-1);
    if (leaf) {
        m_pages->setCurrentIndex(1);
        loadGoods({});
    } else {
        m_goods->close();
        m_subCategories->clear();
        // The list is filled from the tree widget's child items of the current item, each child's
        // id stored under Qt::UserRole for the double-click handler.
        if (QTreeWidgetItem *item = m_tree->tree()->currentItem()) {
            for (int i = 0; i < item->childCount(); ++i) {
                auto *row = new QListWidgetItem(item->child(i)->text(0), m_subCategories);
                if (const TDBObjectParented *child = m_tree->category(item->child(i)))
                    row->setData(Qt::UserRole, child->ID);
            }
        }
        m_pages->setCurrentIndex(0);
        // With the goods closed this clears the status and restarts the timer, whose reload then
        // closes the remainders.
        goodsChanged();
    }
    updateActions();
}

void TfWare::loadGoods(const QVariant &keepId)
{
    WaitCursor wait;
    m_goods->close();
    m_goods->setParamValue(QStringLiteral("@id_Ctg_Goods"), m_category);
    // A null blocked filter is sent as false.
    m_goods->setParamValue(QStringLiteral("@Disabled"),
                           m_blockedFilter.isNull() ? QVariant(false) : m_blockedFilter);
    m_goods->setParamValue(QStringLiteral("@id_business"), currentBusiness());
    m_goods->open();
    m_goods->setFiltered(true);
    // keepId keeps a refreshed or just edited item focused after the reload.
    if (!keepId.isNull())
        m_goods->locate(QStringLiteral("id_Goods"), keepId);
    goodsChanged();
    updateActions();
}

void TfWare::goodsChanged()
{
    // A category with sub-categories shows those, not goods: there is nothing to count.
    if (m_goods->isActive())
        m_status->show(text("Всего товаров: ") + QString::number(m_goods->recordCount()));
    else
        m_status->clear();
    // Restarting, not just starting, pushes the reload back by the full delay on each call.
    m_remaindersTimer->start();
    updateActions();
}

void TfWare::reloadRemaindersNow()
{
    // Stopped so a direct call is not followed by a second reload from a pending timeout.
    m_remaindersTimer->stop();
    WaitCursor wait;
    // Closed before the id check, so with no focused goods the remainders stay empty.
    m_remainders->close();
    const QVariant id = focusedGoodsId();
    if (id.isNull())
        return;
    m_remainders->setParamValue(QStringLiteral("@id_Goods"), id);
    m_remainders->open();
}

void TfWare::calcRemainder(ClientDataSet &rows, const QVariant &preferredWarehouse)
{
    const QVariant warehouse = rows.fieldByName(QStringLiteral("ID_Warehouse"))->value();
    // Ids are compared as 64-bit integers; a null on either side never counts as preferred.
    const bool preferred = !preferredWarehouse.isNull() && !warehouse.isNull() &&
                           warehouse.toLongLong() == preferredWarehouse.toLongLong();
    rows.fieldByName(QStringLiteral("Flag"))->setValue(preferred ? 0 : 1);
    const double amount = rows.fieldByName(QStringLiteral("TotalAmount"))->asFloat();
    const double reserved = rows.fieldByName(QStringLiteral("TotalAmountRez"))->asFloat();
    const double sent = rows.fieldByName(QStringLiteral("TotalAmountSend"))->asFloat();
    Field *reserve = rows.fieldByName(QStringLiteral("DeltaRez"));
    // The reserve still held is shown negative; the difference is what stays free of it.
    const double held = reserved >= sent ? 0.0 - reserved : 0.0; // never "-0.00"
    reserve->setValue(reserved >= sent ? QVariant(held) : QVariant());
    rows.fieldByName(QStringLiteral("Delta"))->setValue(amount + held);
}

RowLook TfWare::remainderLook(int row) const
{
    RowLook look;
    const Field *flag = m_remainders->fieldByName(QStringLiteral("Flag"));
    const Field *delta = m_remainders->fieldByName(QStringLiteral("Delta"));
    // The preferred warehouse's row is bold; a negative Delta, a reserve above the amount, turns
    // the row red.
    look.bold = m_remainders->valueAt(row, flag->index()).toInt() == 0;
    if (m_remainders->valueAt(row, delta->index()).toDouble() < 0)
        look.background = Qt::red;
    return look;
}

void TfWare::updateActions()
{
    const TDBObjectParented *node = m_tree->selectedCategory();
    // New goods can be added only into a leaf category.
    aNewWare->setEnabled(node && !node->ID.isNull() && node->ID.toInt() >= 0 && node->CldCnt == 0);
    aPropWare->setEnabled(m_goods->isActive() && !m_goods->isEmpty());
    // Export follows the properties action: both need a non-empty open list.
    aGreedToExcel->setEnabled(aPropWare->isEnabled());
}

bool TfWare::LocateGoods(const QVariant &goodsId)
{
    if (goodsId.isNull())
        return false;
    QVariantList args{goodsId};
    // The server gives the goods' category; with none, or one the tree cannot select, the search
    // fails.
    const QVariant category = DM->connection().call(QStringLiteral("UN_Sel_PL_GoodsCtg"), args);
    if (category.isNull() || !m_tree->LocateCategory(category))
        return false;
    // The goods list has to be open after the category was located, otherwise there is no row to
    // move to.
    if (!m_goods->isActive())
        return false;
    // The filter is cleared so it cannot hide the row being located.
    m_nameFilter->clear();
    return m_goods->locate(QStringLiteral("id_Goods"), goodsId);
}

QVariant TfWare::goodsIdFromCodeTail(const QString &code)
{
    // Example: "123456789" is long enough and its last five characters "56789" give id 56789;
    // "12345678" is too short, and "ABCD12X45" fails to parse, both giving null.
    if (code.length() < ShortestCodeWithTail)
        return {};
    bool ok = false;
    const int id = code.right(CodeTailLength).toInt(&ok);
    return ok ? QVariant(id) : QVariant();
}

void TfWare::SearchByCode(const QString &code)
{
    m_nameFilter->clear();
    // An empty code moves focus to the combo and throws, so nothing is queried.
    if (code.trimmed().isEmpty()) {
        m_code->setFocus();
        throw VeskError(text("Не введен код"));
    }
    // The code goes into the history before the query, so codes that find nothing are kept too.
    AddComboHistory(m_code, code);
    QVariantList args{code};
    QVariant id = DM->connection().call(QStringLiteral("CheckGoods"), args);
    // When CheckGoods gives null or -1, the last five characters of the code are tried as the
    // goods id.
    if (id.isNull() || id.toInt() == -1)
        id = goodsIdFromCodeTail(code);
    // A null id makes LocateGoods return false, so this warning also covers an unusable code tail.
    if (!LocateGoods(id))
        Dialogs::warning(this, QString(), text("Ничего не найдено"));
}

void TfWare::findByName()
{
    // The finder can outlive this frame, so the callback holds a QPointer and does nothing once
    // the frame is gone.
    QPointer<TfWare> self(this);
    OpenGoodsFinder(QVariant(), currentBusiness(), this, false,
                    [self](const QVariant &goodsId, const QVariant &categoryId) {
                        if (!self)
                            return;
                        self->m_nameFilter->clear();
                        // The side not chosen arrives as -13, so a positive goods id means goods
                        // were picked; otherwise the category is located.
                        if (goodsId.toInt() > 0)
                            self->LocateGoods(goodsId);
                        else
                            self->m_tree->LocateCategory(categoryId);
                    });
}

void TfWare::showReserve()
{
    // Without a current remainders row there is nothing to show.
    if (!m_remainders->isActive() || m_remainders->isEmpty())
        return;
    auto shown = [this](const char *field) {
        return FormatFloat(QStringLiteral("0.00"),
                           m_remainders->fieldByName(QLatin1String(field))->asFloat());
    };
    Dialogs::information(
        this, m_remainders->fieldByName(QStringLiteral("WarehouseName"))->asString(),
        text("Зарезервировано: ") + shown("TotalAmountRez") + text("\nНа сумму: ") +
            shown("TotalSumRez") + text("\nОтгружено по резервам: ") + shown("TotalAmountSend"));
}

void TfWare::newGoods()
{
    // -1 asks the dialog for a new item in the current category; on success the list reloads
    // focused on the saved id.
    QVariant id = -1;
    if (EditGoods(m_category, id, currentBusiness(), this))
        loadGoods(id);
}

void TfWare::editGoods()
{
    // With no focused goods the action does nothing.
    QVariant id = focusedGoodsId();
    if (id.isNull())
        return;
    if (EditGoods(m_category, id, currentBusiness(), this))
        loadGoods(id);
}

} // namespace vesk
