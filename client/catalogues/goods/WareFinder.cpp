/*
 * Provides one shared, non-modal goods finder window with two tabs, goods and categories, each
 * searching by name through its own server data set and showing the hits in a grid.
 * OpenGoodsFinder creates the window on first use or reuses it, and init resets it for the new
 * caller: category and business filters, a callback and whether to close after a choice. search
 * throws a VeskError for a blank name, otherwise records the name in the combo's history and
 * reloads the current tab's rows; choose hands the current row's ID to the callback. Name
 * histories and the goods grid's layout are read from the settings store on construction and
 * written back on destruction.
 */
#include "WareFinder.h"

#include "ClientDataSet.h"
#include "ControlHelpers.h"
#include "GridLayout.h"
#include "LayoutPersistence.h"
#include "RegistryKey.h"
#include "VeskApplication.h"
#include "VeskError.h"
#include "VeskGrid.h"
#include "WindowSizing.h"
#include "uDM.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vesk {

namespace {

// The window deletes itself on close, and QPointer then turns null, so OpenGoodsFinder builds a
// new window after a close.
QPointer<TWareFinder> g_finder;

const QString GoodsHistory = QStringLiteral("WarezNames");
const QString CategoryHistory = QStringLiteral("WaresCtgNames");

QString historyKey()
{
    return RegistryKey::root() + QStringLiteral("TWareFinder");
}

// The goods grid shares its layout with the goods list's grid.
QString gridKey()
{
    return RegistryKey::root() + QStringLiteral("grdList");
}

// NoInsert keeps Enter from adding the typed text as an item; history grows only through search,
// which Enter also starts.
QComboBox *historyCombo(QWidget *parent, TWareFinder *finder)
{
    auto *combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    RunOnEnter(combo, [finder] { finder->search(); });
    return combo;
}

// The goods set filters by category; the category set gets @isGoods fixed at true instead.
ClientDataSet *finderRows(QObject *parent, const QString &provider, bool goods)
{
    auto *rows = new ClientDataSet(parent);
    rows->setConnection(&DM->connection());
    rows->setProviderName(provider);
    rows->addParam(QStringLiteral("@id_business"), FieldType::Integer);
    if (goods)
        rows->addParam(QStringLiteral("@id_Ctg"), FieldType::Integer);
    else
        rows->addParam(QStringLiteral("@isGoods"), FieldType::Boolean, true);
    rows->addParam(QStringLiteral("@Name"), FieldType::String);
    return rows;
}

QStringList items(const QComboBox *combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}

} // namespace

TWareFinder::TWareFinder(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("TWareFinder"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Поиск товаров"));
    setMinimumSize(330, 220);
    SetFirstRunSize(this, QSize(760, 480));
    m_goods = finderRows(this, QStringLiteral("dsFindGoods"), true);
    m_categories = finderRows(this, QStringLiteral("dsFind_Ctg_Ware"), false);

    // Both grids are named "grdList", but only the goods grid's layout is restored and saved.
    auto page = [this](QComboBox *&combo, const QString &label, VeskGrid *&grid,
                       ClientDataSet *rows, const QList<DataSetColumn> &columns) {
        auto *widget = new QWidget(this);
        combo = historyCombo(widget, this);
        grid = new VeskGrid(widget);
        grid->setObjectName(QStringLiteral("grdList"));
        grid->setDataSet(rows, columns);
        connect(grid, &QAbstractItemView::doubleClicked, this,
                [this] { runGuarded([this] { choose(); }); });
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(label, widget));
        row->addWidget(combo, 1);
        auto *layout = new QVBoxLayout(widget);
        layout->addLayout(row);
        layout->addWidget(grid);
        return widget;
    };
    m_tabs = new QTabWidget(this);
    m_tabs->addTab(page(m_goodsName, QStringLiteral("Название"), m_goodsGrid, m_goods,
                        {{QStringLiteral("Name"), QStringLiteral("Наименование")},
                         {QStringLiteral("ShortName"), QStringLiteral("Кор. наименование")},
                         {QStringLiteral("BarCode"), QStringLiteral("Код")}}),
                   QStringLiteral("Товар"));
    m_tabs->addTab(page(m_categoryName, QStringLiteral("Название категории"), m_categoryGrid,
                        m_categories, {{QStringLiteral("Name"), QStringLiteral("Наименование")}}),
                   QStringLiteral("Категория"));
    auto *btnSearch = new QPushButton(QStringLiteral("Поиск"), this);
    btnChoose = new QPushButton(QStringLiteral("Выбрать"), this);
    auto *btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    statusBar = new QLabel(this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSearch);
    buttons->addWidget(btnChoose);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);
    layout->addWidget(statusBar);
    connect(btnSearch, &QPushButton::clicked, this, [this] { runGuarded([this] { search(); }); });
    connect(btnChoose, &QPushButton::clicked, this, [this] { runGuarded([this] { choose(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(m_tabs, &QTabWidget::currentChanged, this, &TWareFinder::updateChoose);
    // A reload of either set refreshes the Choose button, whichever tab is shown.
    for (ClientDataSet *rows : {m_goods, m_categories})
        connect(rows, &ClientDataSet::reset, this, &TWareFinder::updateChoose);

    // A damaged history is dropped rather than stopping the window from opening.
    try {
        if (const auto key = RegistryKey::open(historyKey(), false)) {
            QStringList goods, categories;
            ReadStringList(*key, goods, GoodsHistory);
            ReadStringList(*key, categories, CategoryHistory);
            m_goodsName->addItems(goods);
            m_categoryName->addItems(categories);
        }
    } catch (const VeskError &) {
        // A damaged history starts empty.
    }
    RestoreGridLayout(m_goodsGrid, gridKey());
    updateChoose();
}

TWareFinder::~TWareFinder()
{
    try {
        SaveGridLayout(m_goodsGrid, gridKey());
        // The whole combo contents are written, so the history is stored in the order the combos
        // hold it.
        if (auto key = RegistryKey::open(historyKey(), true)) {
            WriteStringList(*key, items(m_goodsName), GoodsHistory);
            WriteStringList(*key, items(m_categoryName), CategoryHistory);
        }
    } catch (...) {
        // An unwritable settings store must not stop the window from closing.
    }
}

TWareFinder *TWareFinder::instance()
{
    return g_finder;
}

void TWareFinder::init(const QVariant &category, const QVariant &business, bool closeAfterChoice,
                       Callback callback)
{
    m_category = category;
    m_business = business;
    m_closeAfterChoice = closeAfterChoice;
    m_callback = std::move(callback);
    // Closing both sets drops the previous caller's hits, which were found under other filters.
    m_goods->close();
    m_categories->close();
    statusBar->clear();
    updateChoose();
}

bool TWareFinder::onGoodsTab() const
{
    // Tab 0 is the goods page, the first one added.
    return m_tabs->currentIndex() == 0;
}

ClientDataSet *TWareFinder::shownRows() const
{
    return onGoodsTab() ? m_goods : m_categories;
}

void TWareFinder::updateChoose()
{
    ClientDataSet *rows = shownRows();
    btnChoose->setEnabled(rows->isActive() && !rows->isEmpty());
}

void TWareFinder::search()
{
    const bool goods = onGoodsTab();
    QComboBox *combo = goods ? m_goodsName : m_categoryName;
    const QString text = combo->currentText();
    // A blank name throws after moving focus to the combo, so the error points at the field to
    // fill.
    if (text.trimmed().isEmpty()) {
        combo->setFocus();
        throw VeskError(goods ? QStringLiteral("Не задано название")
                              : QStringLiteral("Не задано название категории"));
    }
    AddComboHistory(combo, text);
    ClientDataSet *rows = shownRows();
    rows->close();
    rows->setParamValue(QStringLiteral("@id_business"), m_business);
    // Only the goods search narrows by category; m_category may be Null.
    if (goods)
        rows->setParamValue(QStringLiteral("@id_Ctg"), m_category);
    rows->setParamValue(QStringLiteral("@Name"), text);
    rows->open();
    // The count is of the rows loaded, e.g. "Всего найдено 12".
    statusBar->setText(QStringLiteral("Всего найдено ") + QString::number(rows->recordCount()));
    updateChoose();
}

void TWareFinder::choose()
{
    ClientDataSet *rows = shownRows();
    if (!rows->isActive() || rows->isEmpty())
        return;
    // ID is read from the current row of the tab being shown.
    const QVariant id = rows->fieldByName(QStringLiteral("ID"))->value();
    if (m_callback) {
        // A failing locate in the caller must not keep the finder from closing.
        try {
            // The goods tab sends the id as the first argument and -13 as the second; the category
            // tab swaps them.
            onGoodsTab() ? m_callback(id, -13) : m_callback(-13, id);
        } catch (const std::exception &) {
        }
    }
    // With closeAfterChoice off the window stays open for further choices.
    if (m_closeAfterChoice)
        close();
}

TWareFinder *OpenGoodsFinder(const QVariant &category, const QVariant &business, QWidget *owner,
                             bool closeAfterChoice, TWareFinder::Callback callback)
{
    // Reuse ignores owner: the window keeps the parent and position it got when first created.
    if (!g_finder) {
        g_finder = new TWareFinder(owner ? owner->window() : nullptr);
        CentreOnOwner(g_finder);
    }
    // init replaces the filters and callback each time, so the newest caller receives the choice.
    g_finder->init(category, business, closeAfterChoice, std::move(callback));
    g_finder->show();
    g_finder->raise();
    g_finder->activateWindow();
    return g_finder;
}

} // namespace vesk
