/*
 * Shows a warehouse's goods dataset (dsMovGoods) as a category tree, with toolbar and context-menu
 * actions for printing, Excel export, search and expanding or collapsing. The constructor sets up
 * the dataset parameters, actions, tree columns and the saved header layout; the destructor saves
 * that layout again. Open stores its arguments, fills the parameters, opens the dataset unless the
 * warehouse is Null, and fillTree turns the flat rows into nodes linked by their parent key.
 * Refresh calls Open with the stored arguments and then uses FocusRow to find the row that was
 * current before. updateActions enables the actions from the current node and from whether the
 * tree has any rows.
 */
#include "fMov_GoodsVesk.h"

#include "ClientDataSet.h"
#include "Decimal.h"
#include "Dialogs.h"
#include "GridExport.h"
#include "RegistryKey.h"
#include "VeskApplication.h"
#include "VeskTreeList.h"
#include "WaitCursor.h"
#include "WareFinder.h"
#include "uDM.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace vesk {

namespace {

// Both ids are stored on the name column of each node; goodsOf and keyOf read them back from
// there.
constexpr int kGoodsRole = Qt::UserRole + 1;
constexpr int kKeyRole = Qt::UserRole + 2;
// A row short of its reserve by more than this is red.
constexpr double kShortage = -50.0;

// Turns a cell into a plain double for the masked numeric columns; an invalid or null value
// becomes an empty QVariant, so the cell stays blank instead of showing 0.
QVariant number(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>().toDouble();
    return value.toDouble();
}

// The owner becomes the action's parent, so the action is deleted with the widget.
QAction *makeAction(QWidget *owner, const char *name, const QString &caption)
{
    auto *action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

TfMov_GoodsVesk::TfMov_GoodsVesk(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TfMov_GoodsVesk"));
    cdsMovGoods = new ClientDataSet(this);
    cdsMovGoods->setObjectName(QStringLiteral("cdsMovGoods"));
    cdsMovGoods->setProviderName(QStringLiteral("dsMovGoods"));
    if (DM)
        cdsMovGoods->setConnection(&DM->connection());
    // Open sets every parameter here except @RETURN_VALUE.
    cdsMovGoods->addParam(QStringLiteral("@RETURN_VALUE"), FieldType::Integer);
    cdsMovGoods->addParam(QStringLiteral("@ID_Warehouse"), FieldType::Integer);
    cdsMovGoods->addParam(QStringLiteral("@ShowNull"), FieldType::Boolean);
    cdsMovGoods->addParam(QStringLiteral("@DateFrom"), FieldType::DateTime);
    cdsMovGoods->addParam(QStringLiteral("@DateTo"), FieldType::DateTime);

    aRefresh = makeAction(this, "aRefresh", QStringLiteral("Обновить"));
    aRefresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    aPreview = makeAction(this, "aPreview", QStringLiteral("Просмотр"));
    aPreview->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    aPrint = makeAction(this, "aPrint", QStringLiteral("Печатать"));
    aPrint->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    aExcel = makeAction(this, "aExcel", QStringLiteral("В Excel"));
    aExcel->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    aFind = makeAction(this, "aFind", QStringLiteral("Поиск"));
    aFind->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    aExportBranch = makeAction(this, "aExportBranch", QStringLiteral("Экспортировать ветку"));
    aExpandBranch = makeAction(this, "aExpandBranch", QStringLiteral("Открыть ветку"));
    aCollapseBranch = makeAction(this, "aCollapseBranch", QStringLiteral("Закрыть ветку"));
    aExpandAll = makeAction(this, "aExpandAll", QStringLiteral("Открыть все"));
    aCollapseAll = makeAction(this, "aCollapseAll", QStringLiteral("Закрыть все"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Only these five actions and the expand/collapse-all pair go on the toolbar; the branch
    // actions are added to the tree's context menu further down.
    for (QAction *action : {aRefresh, aPreview, aPrint, aExcel, aFind})
        bar->addAction(action);
    bar->addSeparator();
    bar->addAction(aExpandAll);
    bar->addAction(aCollapseAll);
    layout->addWidget(bar);
    lbInfo = new QLabel(this);
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    lbInfo->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(lbInfo);

    dxDBTreeList1 = new VeskTreeList(this);
    dxDBTreeList1->setObjectName(QStringLiteral("dxDBTreeList1"));
    dxDBTreeList1->setColumnCount(ColumnCount);
    dxDBTreeList1->setHeaderLabels(
        {QStringLiteral("Название"), QStringLiteral("Валюта"), QStringLiteral("Ед. измерения"),
         QStringLiteral("Кол-во"), QStringLiteral("Сумма"), QStringLiteral("Сред. цена"),
         QStringLiteral("Кол-во рез."), QStringLiteral("Сумма рез."), QStringLiteral("Разница")});
    // The bands cover 3 + 6 = 9 columns, which matches ColumnCount.
    dxDBTreeList1->setBands(
        {{QStringLiteral("Название"), 3, {}}, {QStringLiteral("Состояние"), 6, {}}});
    // fillTree checks these masks and passes the values of masked columns through number().
    for (const int column : {colAmount, colSum})
        dxDBTreeList1->setColumnMask(column, QStringLiteral("0.##"));
    for (const int column : {colAvgPrice, colAmountRez, colSumRez, colDelta})
        dxDBTreeList1->setColumnMask(column, QStringLiteral("0.00"));
    dxDBTreeList1->setColumnFooterSum(colSum, true);
    dxDBTreeList1->setColumnFooterSum(colSumRez, true);
    dxDBTreeList1->setFooterVisible(true);
    dxDBTreeList1->setSelectionMode(QAbstractItemView::SingleSelection);
    dxDBTreeList1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dxDBTreeList1->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (QAction *action : {aExportBranch, aExpandBranch, aCollapseBranch})
        dxDBTreeList1->addAction(action);
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    dxDBTreeList1->addAction(separator);
    dxDBTreeList1->addAction(aExpandAll);
    dxDBTreeList1->addAction(aCollapseAll);
    QHeaderView *header = dxDBTreeList1->header();
    header->resizeSection(colName, 300);
    header->resizeSection(colCurrency, 120);
    header->resizeSection(colMeasure, 110);
    // Each column from colAmount up to colDelta gets width 90.
    for (int column = colAmount; column < ColumnCount; ++column)
        header->resizeSection(column, 90);
    layout->addWidget(dxDBTreeList1, 1);
    // This runs after the default widths are set, so a header state saved by the destructor
    // (Base64 under "Columns") overrides them.
    if (const auto key = RegistryKey::open(layoutKey(), false);
        key && key->valueExists(QStringLiteral("Columns"))) {
        header->restoreState(
            QByteArray::fromBase64(key->readString(QStringLiteral("Columns")).toLatin1()));
    }

    // Turns a member-function pointer into a slot that calls the method inside runGuarded, so
    // every action connected this way goes through the same wrapper.
    const auto guarded = [this](void (TfMov_GoodsVesk::*method)()) {
        return [this, method] { runGuarded([this, method] { (this->*method)(); }); };
    };
    connect(aRefresh, &QAction::triggered, this, guarded(&TfMov_GoodsVesk::Refresh));
    connect(aPreview, &QAction::triggered, this, guarded(&TfMov_GoodsVesk::Preview));
    connect(aPrint, &QAction::triggered, this, guarded(&TfMov_GoodsVesk::Print));
    connect(aExcel, &QAction::triggered, this, guarded(&TfMov_GoodsVesk::ExportAll));
    connect(aExportBranch, &QAction::triggered, this, guarded(&TfMov_GoodsVesk::ExportBranch));
    connect(aFind, &QAction::triggered, this, guarded(&TfMov_GoodsVesk::FindGoods));
    // Expands the current node's whole subtree. The collapse action below closes only the node
    // itself.
    connect(aExpandBranch, &QAction::triggered, this, [this] {
        if (QTreeWidgetItem *node = dxDBTreeList1->currentItem())
            dxDBTreeList1->expandRecursively(dxDBTreeList1->indexFromItem(node));
    });
    connect(aCollapseBranch, &QAction::triggered, this, [this] {
        if (QTreeWidgetItem *node = dxDBTreeList1->currentItem())
            node->setExpanded(false);
    });
    connect(aExpandAll, &QAction::triggered, dxDBTreeList1, &QTreeView::expandAll);
    connect(aCollapseAll, &QAction::triggered, dxDBTreeList1, &QTreeView::collapseAll);
    // aCollapseBranch depends on isExpanded, so the enabled states are refreshed on expand and
    // collapse as well as on a change of the current row.
    connect(dxDBTreeList1, &QTreeWidget::currentItemChanged, this, [this] { updateActions(); });
    connect(dxDBTreeList1, &QTreeWidget::itemExpanded, this, [this] { updateActions(); });
    connect(dxDBTreeList1, &QTreeWidget::itemCollapsed, this, [this] { updateActions(); });
    updateActions();
}

TfMov_GoodsVesk::~TfMov_GoodsVesk()
{
    // Writes the header state as Base64 text under "Columns", the value the constructor reads
    // back.
    runGuarded([this] {
        if (auto key = RegistryKey::open(layoutKey(), true)) {
            key->writeString(QStringLiteral("Columns"),
                             QString::fromLatin1(dxDBTreeList1->header()->saveState().toBase64()));
        }
    });
}

QString TfMov_GoodsVesk::layoutKey() const
{
    // objectName is appended straight after "Vesk3"; for example "TfMov_GoodsVesk" gives
    // "\SOFTWARE\Norvel\VeskMng\Vesk3TfMov_GoodsVesk\dxDBTreeList1".
    return QStringLiteral("\\SOFTWARE\\Norvel\\VeskMng\\Vesk3") + objectName() +
           QStringLiteral("\\dxDBTreeList1");
}

void TfMov_GoodsVesk::setInfo(const QString &text)
{
    lbInfo->setText(text);
}

QString TfMov_GoodsVesk::info() const
{
    return lbInfo->text();
}

qint64 TfMov_GoodsVesk::goodsOf(const QTreeWidgetItem *node)
{
    const QVariant goods = node ? node->data(colName, kGoodsRole) : QVariant();
    // Both null and -1 map to NoId (-13). For example, a category row with a null id_Goods answers
    // NoId, and goods 42 answers 42.
    return goods.isNull() || goods.toLongLong() == -1 ? NoId : goods.toLongLong();
}

qint64 TfMov_GoodsVesk::keyOf(const QTreeWidgetItem *node)
{
    const QVariant key = node ? node->data(colName, kKeyRole) : QVariant();
    return key.isNull() || key.toLongLong() == -1 ? NoId : key.toLongLong();
}

// The arguments are kept so that Refresh can open the list again with the same values.
void TfMov_GoodsVesk::Open(const QVariant &warehouse, const QVariant &business, bool showNull)
{
    m_warehouse = warehouse;
    m_business = business;
    m_showNull = showNull;
    WaitCursor wait;
    cdsMovGoods->close();
    dxDBTreeList1->clearNodes();
    cdsMovGoods->setParamValue(QStringLiteral("@ID_Warehouse"), warehouse);
    cdsMovGoods->setParamValue(QStringLiteral("@ShowNull"), showNull);
    // The range runs from a fixed early date up to 7300 days after now.
    cdsMovGoods->setParamValue(QStringLiteral("@DateFrom"),
                               QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    cdsMovGoods->setParamValue(QStringLiteral("@DateTo"),
                               QDateTime::currentDateTime().addDays(7300));
    // With a Null warehouse the dataset stays closed, and fillTree leaves the tree empty.
    if (!warehouse.isNull())
        cdsMovGoods->open();
    fillTree();
    // Every node starts collapsed; then the first top-level node is made current, expanded and
    // scrolled into view.
    dxDBTreeList1->collapseAll();
    if (QTreeWidgetItem *first = dxDBTreeList1->topLevelItem(0)) {
        dxDBTreeList1->setCurrentItem(first);
        first->setExpanded(true);
        dxDBTreeList1->scrollToItem(first);
    }
    updateActions();
}

void TfMov_GoodsVesk::fillTree()
{
    // Repainting is off during the rebuild; both return paths turn it back on.
    dxDBTreeList1->setUpdatesEnabled(false);
    dxDBTreeList1->clearNodes();
    if (!cdsMovGoods->isActive()) {
        dxDBTreeList1->setUpdatesEnabled(true);
        return;
    }
    // Field positions are looked up once here, not for each row.
    const auto index = [this](const char *name) {
        return cdsMovGoods->fieldByName(QString::fromLatin1(name))->index();
    };
    const int key = index("id_Ctg_Goods");
    const int parent = index("id_BaseCtg_Goods");
    const int goods = index("id_Goods");
    const QList<QPair<int, int>> cells{{colName, index("Name")},
                                       {colCurrency, index("CurrencyName")},
                                       {colMeasure, index("MeasureName")},
                                       {colAmount, index("TotalAmount")},
                                       {colSum, index("TotalSum")},
                                       {colAvgPrice, index("AvgPrice")},
                                       {colAmountRez, index("TotalAmountRez")},
                                       {colSumRez, index("TotalSumRez")},
                                       {colDelta, index("AmountDelta")}};
    const QIcon categoryIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon goodsIcon = style()->standardIcon(QStyle::SP_FileIcon);
    // Nodes are built in a first pass and linked to their parents in a second one, so a parent may
    // come after its child in the rows. QHash::insert replaces an earlier node that has the same
    // key, so children attach to the last row with that key.
    QHash<qint64, QTreeWidgetItem *> byKey;
    QList<QPair<QTreeWidgetItem *, QVariant>> nodes; // with their parent keys
    const int rows = cdsMovGoods->recordCount();
    for (int row = 0; row < rows; ++row) {
        auto *node = new QTreeWidgetItem();
        const QVariant goodsId = cdsMovGoods->valueAt(row, goods);
        node->setData(colName, kGoodsRole, goodsId);
        node->setData(colName, kKeyRole, cdsMovGoods->valueAt(row, key));
        // A row with a null id_Goods is a category: it gets a folder icon and a bold font in every
        // column.
        node->setIcon(colName, goodsId.isNull() ? categoryIcon : goodsIcon);
        for (const auto &[column, field] : cells) {
            const QVariant value = cdsMovGoods->valueAt(row, field);
            dxDBTreeList1->setNodeValue(
                node, column, dxDBTreeList1->isColumnMasked(column) ? number(value) : value);
        }
        if (goodsId.isNull()) {
            QFont bold = node->font(colName);
            bold.setBold(true);
            for (int column = 0; column < ColumnCount; ++column)
                node->setFont(column, bold);
        }
        // cells.last() is the AmountDelta field. A delta of -60 turns the row red; -50 does not.
        const QVariant delta = number(cdsMovGoods->valueAt(row, cells.last().second));
        if (!delta.isNull() && delta.toDouble() < kShortage) {
            for (int column = 0; column < ColumnCount; ++column)
                node->setBackground(column, QColor(255, 90, 90));
        }
        // A null key becomes 0 through toLongLong.
        byKey.insert(cdsMovGoods->valueAt(row, key).toLongLong(), node);
        nodes.append({node, cdsMovGoods->valueAt(row, parent)});
    }
    QList<QTreeWidgetItem *> top;
    for (const auto &[node, parentKey] : nodes) {
        // A row whose parent key is null, or matches no row, becomes a top-level node.
        QTreeWidgetItem *above = parentKey.isNull() ? nullptr : byKey.value(parentKey.toLongLong());
        if (above)
            above->addChild(node);
        else
            top.append(node);
    }
    // The top-level nodes are added in one call, after all children have been attached.
    dxDBTreeList1->addTopLevelItems(top);
    dxDBTreeList1->setUpdatesEnabled(true);
}

void TfMov_GoodsVesk::Refresh()
{
    // The ids are read before Open rebuilds the tree; FocusRow runs only if some row was current.
    QTreeWidgetItem *current = dxDBTreeList1->currentItem();
    const qint64 goods = goodsOf(current);
    const qint64 key = keyOf(current);
    Open(m_warehouse, m_business, m_showNull);
    if (current)
        FocusRow(goods, key);
}

// Without either id there is nothing to search for. Otherwise the tree is collapsed, then walked
// in pre-order, and the first node matching every id that is not NoId is focused.
bool TfMov_GoodsVesk::FocusRow(qint64 goods, qint64 category)
{
    if (goods == NoId && category == NoId)
        return false;
    dxDBTreeList1->collapseAll();
    for (QTreeWidgetItemIterator it(dxDBTreeList1); *it; ++it) {
        if ((goods == NoId || goodsOf(*it) == goods) &&
            (category == NoId || keyOf(*it) == category)) {
            dxDBTreeList1->setCurrentItem(*it);
            (*it)->setExpanded(true);
            dxDBTreeList1->scrollToItem(*it);
            updateActions();
            return true;
        }
    }
    return false;
}

void TfMov_GoodsVesk::FindGoods()
{
    // If the finder returns goods, the search uses the goods alone and the category is ignored.
    // For example, goods 42 with category 7 gives FocusRow(42, NoId), and null goods with category
    // 7 gives FocusRow(NoId, 7).
    OpenGoodsFinder(QVariant(), m_business, window(), true,
                    [this](const QVariant &goods, const QVariant &category) {
                        FocusRow(goods.isNull() ? NoId : goods.toLongLong(),
                                 goods.isNull() || goods.toLongLong() == NoId
                                     ? (category.isNull() ? NoId : category.toLongLong())
                                     : NoId);
                    });
}

int TfMov_GoodsVesk::PrintTo(QPagedPaintDevice &device) const
{
    // The page heading is the title, then a line break, then the information line.
    return dxDBTreeList1->print(device, m_title + u'\n' + lbInfo->text());
}

namespace {

void setUpPage(QPrinter &printer)
{
    // The pages are A4 landscape with 10 mm margins, for both the preview and the print.
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    printer.setDocName(QStringLiteral("Состояние склада"));
}

} // namespace

void TfMov_GoodsVesk::Preview()
{
    QPrinter printer(QPrinter::HighResolution);
    setUpPage(printer);
    QPrintPreviewDialog dialog(&printer, window());
    dialog.setWindowTitle(QStringLiteral("Просмотр: ") + m_title);
    // The preview dialog asks for a repaint whenever it needs one, and each request lays the tree
    // out again through PrintTo.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter *target) { runGuarded([&] { PrintTo(*target); }); });
    Dialogs::exec(dialog);
}

void TfMov_GoodsVesk::Print()
{
    QPrinter printer(QPrinter::HighResolution);
    setUpPage(printer);
    QPrintDialog dialog(&printer, window());
    // Nothing is printed unless the user accepts the print dialog.
    if (Dialogs::exec(dialog) == QDialog::Accepted)
        PrintTo(printer);
}

void TfMov_GoodsVesk::ExportAll()
{
    // A null node and false export the whole tree; ExportBranch passes the current node and true
    // instead.
    ExportTreeListToExcel(dxDBTreeList1, m_title + u' ' + lbInfo->text(), nullptr, false);
}

void TfMov_GoodsVesk::ExportBranch()
{
    QTreeWidgetItem *node = dxDBTreeList1->currentItem();
    // Without a current node there is no branch to export.
    if (!node)
        return;
    ExportTreeListToExcel(dxDBTreeList1, m_title + u' ' + lbInfo->text(), node, true);
}

void TfMov_GoodsVesk::updateActions()
{
    QTreeWidgetItem *node = dxDBTreeList1->currentItem();
    aExportBranch->setEnabled(node != nullptr);
    // Expanding needs children; collapsing also needs the node to be expanded.
    aExpandBranch->setEnabled(node && node->childCount() > 0);
    aCollapseBranch->setEnabled(node && node->childCount() > 0 && node->isExpanded());
    // The whole-tree actions stay disabled while the tree has no top-level rows, for example after
    // opening with a Null warehouse.
    const bool any = dxDBTreeList1->topLevelItemCount() > 0;
    for (QAction *action : {aPreview, aPrint, aExcel, aExpandAll, aCollapseAll})
        action->setEnabled(any);
}

} // namespace vesk
