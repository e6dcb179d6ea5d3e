/*
 * Builds the export window: a list dataset with the export fields, filled from the rows of an
 * archive grid, where the user can open, delete and finally save operations to an exchange file.
 * fill copies archive rows through addRow, which fixes the list's business from the first
 * operation copied and asks the server once per goods id for its category. save appends caption
 * rows for the extra-value columns, checks that every operation is of one business, and writes the
 * unfiltered list to disk. After a save the list is filtered so the grid shows only operations
 * while the file also gets the caption rows. updateState keeps the actions and the record count in
 * step with the dataset's reset, insert and remove signals.
 */
#include "OperExp_Vesk.h"

#include "ArcIcons.h"
#include "ClientDataSet.h"
#include "DataSetModel.h"
#include "Dialogs.h"
#include "Field.h"
#include "GridLayout.h"
#include "InputBoxes.h"
#include "LayoutPersistence.h"
#include "OperExchange.h"
#include "OperLaunch.h"
#include "RegistryKey.h"
#include "ServerConnection.h"
#include "VeskApplication.h"
#include "VeskError.h"
#include "VeskGridEh.h"
#include "WaitCursor.h"
#include "fBsnSelector.h"
#include "uDM.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace vesk {

namespace {

// Keys that the grid layout and the window placement are saved under in the destructor and
// restored from in the constructor and showEvent.
const QString kGridKey = RegistryKey::root() + QStringLiteral("OperExp_Vesk\\qTOperExp_Vesk");
const QString kFormKey = RegistryKey::root() + QStringLiteral("2OperExp_Vesk");
// Hides the caption rows, whose key is CaptionRowKey (-1), from the grid once save has added them;
// the file itself is written with the filter off.
const QString kCaptionFilter = QStringLiteral("id_Vesk_Oper<>-1");

// The columns of the extra values, Str1-Str15 and Dig1-Dig15. A looser "contains STR" would
// take the distribution columns ("FormalDistribName") for extra values too.
bool isExtraValueField(const QString &name)
{
    // Compiled once for all calls; "Str3" and "dig12" match, while "Str", "Str3a" and
    // "FormalDistribName" do not.
    static const QRegularExpression extra(QStringLiteral("^(str|dig)\\d+$"),
                                          QRegularExpression::CaseInsensitiveOption);
    return extra.match(name).hasMatch();
}

// Releases the dataset's controls however the block ends.
class ControlsDisabled
{
public:
    // Every given set is disabled here and enabled again in the destructor, so an exception thrown
    // inside the block does not leave a set with its controls off.
    explicit ControlsDisabled(QList<ClientDataSet *> sets) : m_sets(std::move(sets))
    {
        for (ClientDataSet *set : m_sets)
            set->disableControls();
    }
    ~ControlsDisabled()
    {
        for (ClientDataSet *set : m_sets)
            set->enableControls();
    }

private:
    QList<ClientDataSet *> m_sets;
};

} // namespace

// The export fields are created before the grid so that the archive's columns can be checked
// against them; the saved grid layout is applied only after the columns and delegates exist.
TOperExp_Vesk::TOperExp_Vesk(VeskGridEh *archiveGrid, QWidget *parent)
    : QWidget(parent, Qt::Window), m_archiveGrid(archiveGrid)
{
    setObjectName(QStringLiteral("OperExp_Vesk"));
    setWindowTitle(QStringLiteral("Экспорт операций"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1000, 600);

    cdsExport = new ClientDataSet(this);
    cdsExport->setObjectName(QStringLiteral("cdsExport"));
    for (const FieldDef &def : ExportFieldDefs())
        cdsExport->addField(def);
    cdsExport->createDataSet();

    // make stores the new action in the member passed by reference, so aEdit, aDelete, aSave and
    // aExit are all set before the toolbar takes them; each handler runs inside runGuarded.
    const auto make = [this](QAction *&action, const char *name, const char *caption, auto slot) {
        action = new QAction(QString::fromUtf8(caption), this);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, [slot] { runGuarded(slot); });
    };
    make(aEdit, "aEdit", "Редактировать", [this] { editOperation(); });
    make(aDelete, "aDelete", "Удалить", [this] { deleteRows(); });
    make(aSave, "aSave", "Сохранить", [this] { save(); });
    make(aExit, "aExit", "Выход", [this] { close(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 0);
    bsnSelector = new TfBsnSelector(this);
    bsnSelector->setEnabled(false); // shows the business of the list
    layout->addWidget(bsnSelector);
    toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolBar->addActions({aEdit, aDelete, aSave});
    toolBar->addSeparator();
    toolBar->addAction(aExit);
    layout->addWidget(toolBar);

    grid = new VeskGridEh(this);
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    QList<DataSetColumn> columns;
    // Only archive columns whose field, after renaming, exists in the export list are kept;
    // without an archive grid the list gets an empty column list.
    if (m_archiveGrid) {
        // Laid out like the archive, the visa by its date and the number by the id.
        for (DataSetColumn column : m_archiveGrid->dataModel()->columns()) {
            if (column.fieldName == QStringLiteral("HasViza"))
                column.fieldName = QStringLiteral("CheckDate");
            else if (column.fieldName == QStringLiteral("id_MainS"))
                column.fieldName = QStringLiteral("id_Vesk_Oper");
            if (!cdsExport->findField(column.fieldName))
                continue;
            // An extra-value column keeps the archive's visibility: if it is hidden there, or the
            // archive model has no column for it (at is -1), it starts hidden here.
            if (isExtraValueField(column.fieldName)) {
                const int at = m_archiveGrid->dataModel()->columnOfField(column.fieldName);
                column.visible = at >= 0 && !m_archiveGrid->isColumnHidden(at);
            }
            columns.append(column);
        }
    }
    grid->setDataSet(cdsExport, columns);
    grid->setKeyFieldName(QStringLiteral("id_Vesk_Oper"));
    grid->setFooterVisible(true);
    grid->setMultiSelect(true);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The operation kind column is drawn as an icon by kind; a Null kind gives an empty pixmap.
    const int kindColumn = grid->dataModel()->columnOfField(QStringLiteral("OperVid"));
    if (kindColumn >= 0) {
        grid->setItemDelegateForColumn(
            kindColumn, new IconColumnDelegate(
                            [](const QVariant &v) {
                                return v.isNull() ? QPixmap() : OperKindIcon(v.toInt());
                            },
                            grid));
    }
    layout->addWidget(grid, 1);
    // A double-click opens the operation only when aEdit is enabled, that is when the list has
    // rows.
    connect(grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && aEdit->isEnabled())
            aEdit->trigger();
    });

    auto *status = new QStatusBar(this);
    statusLabel = new QLabel(status);
    statusLabel->setMinimumWidth(160);
    status->addWidget(statusLabel);
    layout->addWidget(status);

    // These three signals cover every change to the row set, so the buttons and the count never
    // lag behind the list.
    connect(cdsExport, &ClientDataSet::reset, this, [this] { updateState(); });
    connect(cdsExport, &ClientDataSet::rowRemoved, this, [this] { updateState(); });
    connect(cdsExport, &ClientDataSet::rowInserted, this, [this] { updateState(); });
    runGuarded([this] { RestoreGridEhLayout(grid, kGridKey); });
    updateState();
}

// Stores the grid layout and the placement under the same keys they are restored from.
TOperExp_Vesk::~TOperExp_Vesk()
{
    runGuarded([this] {
        SaveGridEhLayout(grid, kGridKey);
        SaveFormPlacement(this, kFormKey);
    });
}

void TOperExp_Vesk::showEvent(QShowEvent *event)
{
    // Placement is restored only on the first show, not in the constructor; later shows keep
    // wherever the user put the window.
    if (!m_placed) {
        m_placed = true;
        runGuarded([this] { RestoreFormPlacement(this, kFormKey); });
    }
    QWidget::showEvent(event);
}

// Does nothing without an active archive dataset. The archive's current record is bookmarked and
// returned to afterwards if the bookmark is still valid. With selectedOnly and nothing selected,
// chosen stays empty and no row is copied.
void TOperExp_Vesk::fill(bool selectedOnly)
{
    ClientDataSet *archive = m_archiveGrid ? m_archiveGrid->dataSet() : nullptr;
    if (!archive || !archive->isActive())
        return;
    const ClientDataSet::Bookmark remembered = archive->bookmark();
    {
        ControlsDisabled disabled({archive, cdsExport});
        WaitCursor wait;
        const int idField = archive->fieldByName(QStringLiteral("id_Vesk_Oper"))->index();
        QSet<qint64> chosen;
        // The ids of the selected rows are gathered first, then every archive row carrying one of
        // those ids is copied: selecting one of the three goods lines of operation 17 copies all
        // three.
        if (selectedOnly) {
            // A selected goods line takes its whole operation with it.
            for (int row : m_archiveGrid->selectedRowNumbers())
                chosen.insert(archive->valueAt(row, idField).toLongLong());
        }
        for (int row = 0; row < archive->recordCount(); ++row) {
            if (!selectedOnly || chosen.contains(archive->valueAt(row, idField).toLongLong()))
                addRow(row);
        }
        // Leaves the cursor on the first row of the list.
        cdsExport->first();
    }
    if (archive->bookmarkValid(remembered))
        archive->gotoBookmark(remembered);
    updateState();
}

// Fields are copied by name: archive fields with no export field are dropped, and export fields
// with no archive field stay empty.
void TOperExp_Vesk::addRow(int archiveRow)
{
    ClientDataSet *archive = m_archiveGrid->dataSet();
    const int kindField = archive->fieldByName(QStringLiteral("OperVid"))->index();
    if (archive->valueAt(archiveRow, kindField).toInt() == -1)
        return;
    // Only the first copied operation fixes m_business and the selector; rows of other businesses
    // are still copied and are refused only by save.
    if (m_business.isNull()) {
        m_business = archive->valueAt(archiveRow,
                                      archive->fieldByName(QStringLiteral("id_business"))->index());
        bsnSelector->setBusinessId(m_business);
    }
    cdsExport->append();
    for (int i = 0; i < archive->fieldCount(); ++i) {
        Field *target = cdsExport->findField(archive->field(i)->fieldName());
        if (target)
            target->setValue(archive->valueAt(archiveRow, i));
    }
    // Rows without goods get no CtgName. The category is asked through GetWateCtg only for a goods
    // id not yet in m_categories, so ten lines of one goods item make a single server call.
    const QVariant goods = cdsExport->fieldByName(QStringLiteral("id_Goods"))->value();
    if (!goods.isNull()) {
        const qint64 id = goods.toLongLong();
        if (!m_categories.contains(id)) {
            QVariantList args{id};
            m_categories.insert(
                id, DM->connection().call(QStringLiteral("GetWateCtg"), args).toString());
        }
        cdsExport->fieldByName(QStringLiteral("CtgName"))->setValue(m_categories.value(id));
    }
    cdsExport->post();
}

// Runs at most once per window, so repeated saves do not duplicate the caption rows. It adds one
// row for each extra-value column of the archive model, whether that column is shown or hidden.
void TOperExp_Vesk::addCaptionRows()
{
    if (m_captionsAdded || !m_archiveGrid)
        return;
    m_captionsAdded = true;
    const DataSetModel *model = m_archiveGrid->dataModel();
    for (int c = 0; c < model->columnCount(); ++c) {
        const DataSetColumn &column = model->column(c);
        if (!isExtraValueField(column.fieldName))
            continue;
        // The title's last '|' section is kept, with "@1" added for a Dig column and "@2" for a
        // Str column: a Dig column titled "A|B" gives WareName "B@1".
        const QString title = column.title.section(QLatin1Char('|'), -1);
        const bool number = column.fieldName.contains(QStringLiteral("DIG"), Qt::CaseInsensitive);
        cdsExport->append();
        cdsExport->fieldByName(QStringLiteral("id_business"))->setValue(m_business);
        cdsExport->fieldByName(QStringLiteral("id_Vesk_Oper"))->setValue(CaptionRowKey);
        cdsExport->fieldByName(QStringLiteral("OperNum"))->setValue(column.fieldName);
        cdsExport->fieldByName(QStringLiteral("WareName"))
            ->setValue(title + (number ? QStringLiteral("@1") : QStringLiteral("@2")));
        cdsExport->post();
    }
}

// Returns at once on an empty list. The business check runs over the unfiltered list, skips
// caption rows and stops at the first operation of a second business.
void TOperExp_Vesk::save(const QString &path)
{
    if (cdsExport->isEmpty())
        return;
    const ClientDataSet::Bookmark remembered = cdsExport->bookmark();
    QString business;
    {
        ControlsDisabled disabled({cdsExport});
        addCaptionRows();
        cdsExport->setFiltered(false);
        const int count = cdsExport->recordCount();
        QVariant first;
        bool mixed = false;
        const int keyField = cdsExport->fieldByName(QStringLiteral("id_Vesk_Oper"))->index();
        const int businessField = cdsExport->fieldByName(QStringLiteral("id_business"))->index();
        // The caption rows follow the operations: rows deleted from the list take nothing
        // of theirs along.
        for (int row = 0; row < count && !mixed; ++row) {
            ShowProgress(this, row + 1, count, -1, -1, QStringLiteral("Проверка данных"));
            if (cdsExport->valueAt(row, keyField).toInt() == CaptionRowKey)
                continue;
            const QVariant value = cdsExport->valueAt(row, businessField);
            if (first.isNull())
                first = value;
            else if (value != first)
                mixed = true;
        }
        // If every operation shares one business that differs from m_business (for instance the
        // rows that first set it were deleted), m_business and every caption row move to it: the
        // list began with business 5, the user deleted those rows, the rest are of 8, so the
        // captions get 8.
        if (!mixed && !first.isNull() && first != m_business) {
            m_business = first;
            for (cdsExport->first(); !cdsExport->eof(); cdsExport->next()) {
                if (cdsExport->fieldByName(QStringLiteral("id_Vesk_Oper"))->value().toInt() ==
                    CaptionRowKey) {
                    cdsExport->edit();
                    cdsExport->fieldByName(QStringLiteral("id_business"))->setValue(first);
                    cdsExport->post();
                }
            }
        }
        // Filtering again hides the caption rows; the bookmark is restored only after the filter
        // is on, because moving through the rows above left the cursor at the end.
        cdsExport->setFilter(kCaptionFilter);
        cdsExport->setFiltered(true);
        if (cdsExport->bookmarkValid(remembered))
            cdsExport->gotoBookmark(remembered);
        HideProgress();
        // On mixed businesses nothing is written; the caption rows stay in the list and
        // m_captionsAdded stays true.
        if (mixed) {
            Dialogs::error(this, QStringLiteral("Экспорт невозможен"),
                           QStringLiteral("В списке присутствуют операции из разных бизнесов. "
                                          "Экспорт невозможен."));
            updateState();
            return;
        }
    }
    bsnSelector->setBusinessId(m_business);
    QString target = path;
    // Without a path the dialog proposes "Export <date time>.ads" in the home folder, and a name
    // typed without a suffix gets ".ads". Cancelling returns with the caption rows already added.
    if (target.isEmpty()) {
        const QString proposed =
            QStringLiteral("Export ") +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm")) +
            QStringLiteral(".ads");
        target = Dialogs::saveFileName(
            this, QStringLiteral("Сохранить"), QDir::home().filePath(proposed),
            QStringLiteral("Файлы экспорта системы учета (*.ads);;Все файлы (*.*)"));
        if (target.isEmpty())
            return;
        if (QFileInfo(target).suffix().isEmpty())
            target += QStringLiteral(".ads");
    }
    ShowProgress(this, 0, 1, -1, -1, QStringLiteral("Сохранение данных"));
    // The filter is switched back on whether the save succeeds or throws, and the exception then
    // goes on to the caller.
    try {
        // The whole list goes to the file, the caption rows with it.
        cdsExport->setFiltered(false);
        cdsExport->saveToFile(target);
        cdsExport->setFiltered(true);
    } catch (...) {
        cdsExport->setFiltered(true);
        HideProgress();
        throw;
    }
    HideProgress();
    updateState();
}

// The question defaults to No. With no selection only the current row is deleted; selected row
// numbers count from zero while setRecNo is given row + 1.
void TOperExp_Vesk::deleteRows()
{
    if (cdsExport->isEmpty())
        return;
    if (!Dialogs::question(this, QStringLiteral("Подтвердите удаление"),
                           QStringLiteral("Удалить операции?"), QMessageBox::Question,
                           QMessageBox::No)) {
        return;
    }
    QList<int> rows = grid->selectedRowNumbers();
    {
        ControlsDisabled disabled({cdsExport});
        if (rows.isEmpty()) {
            cdsExport->deleteRecord();
        } else {
            // From the last, so that the row numbers of the rest stay put.
            std::sort(rows.begin(), rows.end(), std::greater<int>());
            for (int row : rows) {
                cdsExport->setRecNo(row + 1);
                cdsExport->deleteRecord();
            }
        }
    }
    grid->clearSelection();
    updateState();
}

// Opens the current row's operation in the editor matching its kind; kinds other than 0, 1, 2, 4
// and 201 open nothing. Only kind 201 passes the row's is_Mirr value and a true flag to the ware
// editor.
void TOperExp_Vesk::editOperation()
{
    if (cdsExport->isEmpty())
        return;
    // The list holds the archive's rows: the operation opens by its own id, as in the archive.
    int id = cdsExport->fieldByName(QStringLiteral("id_Vesk_Oper"))->value().toInt();
    const bool mirror = cdsExport->fieldByName(QStringLiteral("is_Mirr"))->value().toBool();
    switch (cdsExport->fieldByName(QStringLiteral("OperVid"))->value().toInt()) {
    case 0:
        EditEmptyOperation(id, false, this);
        break;
    case 1:
        EditWareOperation(id, false, false, false, false, false, this);
        break;
    case 2:
        EditFinOperation(id, false, false, false, false, this);
        break;
    case 4:
        EditOffsetOperation(id, false, false, false, this);
        break;
    case 201:
        EditWareOperation(id, false, false, false, mirror, true, this);
        break;
    default:
        break;
    }
}

// All three actions need an active, non-empty list; the count reads 0 while the dataset is
// inactive.
void TOperExp_Vesk::updateState()
{
    const bool any = cdsExport->isActive() && !cdsExport->isEmpty();
    aEdit->setEnabled(any);
    aDelete->setEnabled(any);
    aSave->setEnabled(any);
    statusLabel->setText(QStringLiteral("Всего записей: ") +
                         QString::number(cdsExport->isActive() ? cdsExport->recordCount() : 0));
}

// The window is shown first and then filled. If either step throws, the progress is hidden, the
// window deleted and the error raised again; otherwise WA_DeleteOnClose frees the window when it
// is closed.
TOperExp_Vesk *ExportOperations(VeskGridEh *archiveGrid, bool selectedOnly)
{
    auto *window = new TOperExp_Vesk(archiveGrid);
    try {
        window->show();
        window->fill(selectedOnly);
    } catch (...) {
        HideProgress();
        delete window;
        throw;
    }
    return window;
}

} // namespace vesk
