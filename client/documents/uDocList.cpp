/*
 * A journal of an operation's documents: a list of kinds on the left, a grid of what the provider
 * dsDocByOper returns on the right, an optional date range and business selector above and a
 * document count below. Initialize stores the operation and business and runs the first Refresh;
 * Refresh turns the chosen kind into nine boolean parameters, reopens the dataset and reapplies
 * the text filter, which applyFilter keeps upper-cased in m_filter for the dataset's filter
 * callback. Viewing opens the current record read-only by its Type. Grid columns, splitter sizes
 * and, inside a sub-window, the window placement are kept in the settings store.
 */
#include "uDocList.h"

#include "ClientDataSet.h"
#include "DocFramework.h"
#include "Dialogs.h"
#include "FormatTools.h"
#include "FrameLayoutKeeper.h"
#include "GridLayout.h"
#include "LayoutPersistence.h"
#include "RegistryKey.h"
#include "VeskApplication.h"
#include "VeskGrid.h"
#include "WaitCursor.h"
#include "WindowSizing.h"
#include "fBsnSelector.h"
#include "uDM.h"

#include <QAction>
#include <QDateEdit>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace vesk {

namespace {

// The same right code is given to the business selector and checked by ShowOperationDocuments
// before a dialog opens.
constexpr int DocumentsRight = 26;

// Grid columns and splitter sizes share this key: the constructor restores both and the destructor
// saves both.
QString layoutKey()
{
    return RegistryKey::root() + QStringLiteral("DocList");
}

// The journal's window placement is kept under its class name.
QString placementKey()
{
    return RegistryKey::root() + QStringLiteral("TDocList");
}

// The journal's parameters of the kinds, in kind order 1 to 9.
const QStringList &kindParams()
{
    // Position matters: Refresh sets the parameter at index i true for kind i + 1, so kind 5 turns
    // on only "@Doc_Invoice" and kind 0 turns on all nine.
    static const QStringList params{
        QStringLiteral("@Doc_Account"), QStringLiteral("@Doc_ActCL"),  QStringLiteral("@Doc_AF"),
        QStringLiteral("@Doc_FinalAct"), QStringLiteral("@Doc_Invoice"), QStringLiteral("@Doc_Pay_In"),
        QStringLiteral("@Doc_Warrant"), QStringLiteral("@Doc_WBill"),   QStringLiteral("@Doc_WHOrd")};
    return params;
}

// Field names are ASCII, titles are UTF-8 literals.
DataSetColumn column(const char *field, const char *title)
{
    DataSetColumn c;
    c.fieldName = QString::fromLatin1(field);
    c.title = QString::fromUtf8(title);
    return c;
}

} // namespace

TDocList::TDocList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DocList"));
    setWindowTitle(QStringLiteral("Документы"));
    cdsDocByOper = new ClientDataSet(this);
    cdsDocByOper->setObjectName(QStringLiteral("cdsDocByOper"));
    cdsDocByOper->setProviderName(QStringLiteral("dsDocByOper"));
    if (DM)
        cdsDocByOper->setConnection(&DM->connection());
    cdsDocByOper->addParam(QStringLiteral("@RETURN_VALUE"), FieldType::Integer);
    cdsDocByOper->addParam(QStringLiteral("@DateFrom"), FieldType::DateTime);
    cdsDocByOper->addParam(QStringLiteral("@DateTo"), FieldType::DateTime);
    cdsDocByOper->addParam(QStringLiteral("@id_Oper"), FieldType::Integer);
    for (const QString &param : kindParams())
        cdsDocByOper->addParam(param, FieldType::Boolean);
    cdsDocByOper->addParam(QStringLiteral("@id_business"), FieldType::Integer);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    m_datePanel = new QWidget(this);
    auto *top = new QHBoxLayout(m_datePanel);
    top->setContentsMargins(6, 4, 6, 4);
    top->addWidget(new QLabel(QStringLiteral("Дата с"), m_datePanel));
    dtFrom = new QDateEdit(QDate::currentDate(), m_datePanel);
    dtFrom->setObjectName(QStringLiteral("dtFrom"));
    dtFrom->setCalendarPopup(true);
    dtFrom->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    top->addWidget(dtFrom);
    top->addWidget(new QLabel(QStringLiteral("по"), m_datePanel));
    dtTo = new QDateEdit(QDate::currentDate(), m_datePanel);
    dtTo->setObjectName(QStringLiteral("dtTo"));
    dtTo->setCalendarPopup(true);
    dtTo->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    top->addWidget(dtTo);
    top->addSpacing(12);
    bsnSelector = new TfBsnSelector(m_datePanel);
    bsnSelector->setObjectName(QStringLiteral("bsnSelector"));
    bsnSelector->setFuncCode(DocumentsRight);
    top->addWidget(bsnSelector, 1);
    layout->addWidget(m_datePanel);

    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    lbKinds = new QListWidget(splitter);
    lbKinds->setObjectName(QStringLiteral("lbKinds"));
    // Each item carries its kind number in Qt::UserRole; "Все документы" with 0 stands last, and
    // Initialize selects the last row, so the journal opens on every kind.
    const QList<std::pair<QString, int>> kinds{
        {QStringLiteral("Доверенность"), 7}, {QStringLiteral("Заявка на склад"), 9},
        {QStringLiteral("Накладная"), 5},    {QStringLiteral("Приходный ордер"), 6},
        {QStringLiteral("Счет"), 1},         {QStringLiteral("Счет-фактура"), 3},
        {QStringLiteral("Все документы"), 0}};
    for (const auto &[caption, kind] : kinds) {
        auto *item = new QListWidgetItem(caption, lbKinds);
        item->setData(Qt::UserRole, kind);
    }

    auto *right = new QWidget(splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(right);
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    aEdit = new QAction(QStringLiteral("Просмотр"), this);
    aEdit->setObjectName(QStringLiteral("aEdit"));
    aRefresh = new QAction(QStringLiteral("Обновить"), this);
    aRefresh->setObjectName(QStringLiteral("aRefresh"));
    bar->addAction(aEdit);
    bar->addAction(aRefresh);
    rightLayout->addWidget(bar);
    auto *filterPanel = new QWidget(right);
    auto *filterLayout = new QHBoxLayout(filterPanel);
    filterLayout->setContentsMargins(6, 2, 6, 2);
    filterLayout->addWidget(new QLabel(QStringLiteral("Номер/Организация:"), filterPanel));
    edFilter = new QLineEdit(filterPanel);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    filterLayout->addWidget(edFilter, 1);
    rightLayout->addWidget(filterPanel);
    grid = new VeskGrid(right);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setDataSet(cdsDocByOper,
                     {column("DocName", "Документ"), column("Doc_Num", "№№"),
                      column("Doc_Date", "Дата"), column("OrgName", "Организация"),
                      column("ExtInfo", "Информация")});
    grid->setTitleButtons(true);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    grid->addAction(aEdit);
    rightLayout->addWidget(grid, 1);
    splitter->addWidget(lbKinds);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({160, 600});
    layout->addWidget(splitter, 1);

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    auto *first = new QLabel(status);
    first->setMinimumWidth(120);
    status->addWidget(first);
    stCount = new QLabel(status);
    stCount->setObjectName(QStringLiteral("stCount"));
    status->addWidget(stCount, 1);
    layout->addWidget(status);

    RestoreGridLayout(grid, layoutKey());
    RestoreSplitter(splitter, layoutKey());

    // After each cursor move the count and the enabled state of viewing follow the dataset.
    cdsDocByOper->setOnAfterScroll([this](ClientDataSet &) { updateStatus(); });
    // A record passes when its upper-cased Doc_Num or OrgName contains m_filter, e.g. text " ab "
    // keeps an organization "Ab Trade"; applyFilter switches the callback on only for non-empty
    // text.
    cdsDocByOper->setOnFilterRecord([this](ClientDataSet &ds) {
        const auto passes = [&](const char *name) {
            return ds.fieldByName(QString::fromLatin1(name))->asString().toUpper().contains(m_filter);
        };
        return passes("Doc_Num") || passes("OrgName");
    });
    connect(aEdit, &QAction::triggered, this, [this] { runGuarded([this] { ViewCurrent(); }); });
    connect(aRefresh, &QAction::triggered, this, [this] { runGuarded([this] { Reload(); }); });
    // A double-click goes through aEdit so that it runs the same guarded viewing as the toolbar
    // and context menu.
    connect(grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            aEdit->trigger();
    });
    connect(lbKinds, &QListWidget::itemClicked, this,
            [this] { runGuarded([this] { Refresh(); }); });
    connect(edFilter, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(bsnSelector, &TfBsnSelector::businessChanged, this, [this] {
        // Setting the selector while opening is no choice of the user's: the opening reads
        // the list itself (and says once why when it cannot).
        if (m_opening)
            return;
        const QVariant chosen = bsnSelector->businessId();
        // Only a real change reloads; a negative choice is stored as 0, the value Refresh would
        // send for it anyway.
        if (chosen != m_businessId) {
            m_businessId = chosen.toLongLong() < 0 ? QVariant(0) : chosen;
            runGuarded([this] { Refresh(); });
        }
    });
    updateStatus();

    // The placement is that of the main window's sub-window the journal sits in; a journal
    // shown inside another window keeps none.
    m_placement = std::make_unique<FrameLayoutKeeper>(
        this,
        [this] {
            // The sub-window is taken here, when the key is asked for, and the restore and save
            // callbacks below use this m_frame.
            m_frame = qobject_cast<QMdiSubWindow *>(parentWidget());
            return m_frame ? placementKey() : QString();
        },
        // After the opening has maximised and shown the window: the kept placement wins.
        [this](const QString &key) {
            QMetaObject::invokeMethod(
                this,
                [this, key] {
                    try {
                        // A maximised sub-window would take back its own normal size.
                        if (RegistryKey::keyExists(key))
                            m_frame->showNormal();
                        RestoreFormPlacement(m_frame, key);
                    } catch (...) {
                        // A settings store that cannot be read leaves the window as opened.
                    }
                },
                Qt::QueuedConnection);
        },
        // The sub-window may be going already: its placement is saved as a plain widget's.
        [this](const QString &key) { SaveFormPlacement(m_frame, key); });
}

// Saves under the same key the constructor restored from; a failing settings store is handled by
// runGuarded instead of escaping the destructor.
TDocList::~TDocList()
{
    runGuarded([this] {
        SaveGridLayout(grid, layoutKey());
        SaveSplitter(splitter, layoutKey());
    });
}

void TDocList::Initialize(const QVariant &operId, const QVariant &businessId)
{
    m_operId = operId;
    m_businessId = businessId;
    // A null or negative business, such as the -1 from ShowOperationDocuments, hides the dates and
    // the selector; Refresh then sends null dates.
    const bool withDates = !businessId.isNull() && businessId.toLongLong() >= 0;
    m_datePanel->setVisible(withDates);
    if (withDates) {
        // Set around the selector change so the businessChanged handler ignores it and the single
        // Refresh below does the reading.
        m_opening = true;
        // A business of 0 clears the selector rather than choosing an id 0.
        bsnSelector->setBusinessId(businessId.toLongLong() > 0 ? businessId : QVariant());
        m_opening = false;
    }
    lbKinds->setCurrentRow(lbKinds->count() - 1);
    Refresh();
}

void TDocList::Refresh()
{
    WaitCursor wait;
    const QListWidgetItem *item = lbKinds->currentItem();
    // No current item falls back to kind 0, every kind.
    const int kind = item ? item->data(Qt::UserRole).toInt() : 0;
    // Closed first so the new parameters take effect on the next open.
    cdsDocByOper->close();
    for (int i = 0; i < kindParams().size(); ++i)
        cdsDocByOper->setParamValue(kindParams()[i], kind == 0 || kind == i + 1);
    cdsDocByOper->setParamValue(QStringLiteral("@id_Oper"), m_operId);
    cdsDocByOper->setParamValue(QStringLiteral("@id_business"),
                                m_businessId.toLongLong() < 0 ? QVariant(0) : m_businessId);
    QVariant from, to;
    // isHidden rather than isVisible, because Initialize can run before the window is shown, when
    // isVisible would still be false for a shown panel.
    if (!m_datePanel->isHidden()) {
        from = DayBoundary(false, dtFrom->date().startOfDay());
        to = DayBoundary(true, dtTo->date().startOfDay()).addMSecs(-86400);
    }
    cdsDocByOper->setParamValue(QStringLiteral("@DateFrom"), from);
    cdsDocByOper->setParamValue(QStringLiteral("@DateTo"), to);
    // On a failed open the dataset is inactive, so the status shows 0 and viewing is disabled
    // before the error goes on.
    try {
        cdsDocByOper->open();
    } catch (...) {
        updateStatus();
        throw;
    }
    // Reapplies the current filter text to the fresh records and refreshes the count.
    applyFilter();
}

void TDocList::Reload()
{
    // The current document is remembered by ID and Type together and sought again after reloading;
    // both stay invalid when the list was closed or empty, and then no search is made.
    QVariant id, type;
    if (cdsDocByOper->isActive() && !cdsDocByOper->isEmpty()) {
        id = cdsDocByOper->fieldByName(QStringLiteral("ID"))->value();
        type = cdsDocByOper->fieldByName(QStringLiteral("Type"))->value();
    }
    Refresh();
    if (id.isValid())
        cdsDocByOper->locate(QStringLiteral("ID;Type"), QVariantList{id, type},
                             LocateOptions{true, false});
}

// Returns an empty string when there is no record or its Type is outside the nine kinds; otherwise
// opens the document read-only by that kind number and returns what OpenDocument returns.
QString TDocList::ViewCurrent()
{
    if (!cdsDocByOper->isActive() || cdsDocByOper->isEmpty())
        return QString();
    const int type = cdsDocByOper->fieldByName(QStringLiteral("Type"))->asInteger();
    if (type < 1 || type > 9)
        return QString();
    TDocOpenParams params;
    params.DocId = qint32(cdsDocByOper->fieldByName(QStringLiteral("ID"))->asInteger());
    params.ReadOnly = true;
    return OpenDocument(type, this, params);
}

void TDocList::applyFilter()
{
    // Stored upper-cased so the filter callback can compare it with upper-cased field texts.
    m_filter = edFilter->text().trimmed().toUpper();
    if (!cdsDocByOper->isActive()) {
        updateStatus();
        return;
    }
    // Filtering is switched off first so that changed text is evaluated anew and cleared text
    // shows every record.
    cdsDocByOper->setFiltered(false);
    cdsDocByOper->setFilterCaseInsensitive(true);
    if (!m_filter.isEmpty())
        cdsDocByOper->setFiltered(true);
    updateStatus();
}

void TDocList::updateStatus()
{
    // A closed dataset counts as 0, which also disables viewing.
    const int count = cdsDocByOper->isActive() ? cdsDocByOper->recordCount() : 0;
    stCount->setText(QStringLiteral("Всего документов: %1").arg(count));
    aEdit->setEnabled(count > 0);
}

void ShowOperationDocuments(int operId, QWidget *parent)
{
    // The right is checked before any window is built, so a refusal opens nothing.
    DM->RequireRight(DocumentsRight, QVariant());
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("OperDocuments"));
    dialog.setWindowTitle(QStringLiteral("Документы операции"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *list = new TDocList(&dialog);
    list->setWindowTitle(dialog.windowTitle());
    layout->addWidget(list);
    // -1 hides the date panel and selector and makes Refresh send business 0.
    list->Initialize(operId, -1);
    SetFirstRunSize(&dialog, QSize(820, 420));
    CentreOnOwner(&dialog);
    // The list belongs to the dialog and is destroyed with it, which saves its grid and splitter
    // layout; it sits in no sub-window, so no window placement is kept.
    Dialogs::exec(dialog);
}

} // namespace vesk
