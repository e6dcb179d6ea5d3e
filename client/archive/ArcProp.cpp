/*
 * Builds the column-setup dialog from the grid's header: one checkable list entry per listed
 * column, in display order, each carrying its logical column index. The entries are reordered with
 * the arrow buttons or by dragging, and the first N entries, N being the spin box value, are shown
 * in bold. Nothing reaches the grid while the dialog is open. applyToGrid, which
 * ShowArchiveProperties calls only after OK, writes order, visibility and the frozen count back.
 * The dialog's size and place are restored on construction and saved on destruction.
 */
#include "ArcProp.h"

#include "DialogButtons.h"
#include "Dialogs.h"
#include "LayoutPersistence.h"
#include "RegistryKey.h"
#include "VeskApplication.h"
#include "VeskGridEh.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

namespace {

// Item data role that holds the grid's logical column index of a list entry; applyToGrid reads it
// back.
constexpr int ColumnRole = Qt::UserRole + 1;

// The dialog's size and position are stored under the application's registry root plus "ArcProp".
QString placementKey()
{
    return RegistryKey::root() + QStringLiteral("ArcProp");
}

} // namespace

TArcProp::TArcProp(VeskGridEh *grid, int frozenCols, bool showFrozenPanel, QWidget *parent)
    : QDialog(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("ArcProp"));
    setWindowTitle(QStringLiteral("Настройка списка операций"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(404, 431);
    setMinimumSize(400, 250);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    sbtDown = new QToolButton(this);
    sbtDown->setObjectName(QStringLiteral("sbtDown"));
    sbtDown->setArrowType(Qt::DownArrow);
    sbtTop = new QToolButton(this);
    sbtTop->setObjectName(QStringLiteral("sbtTop"));
    sbtTop->setArrowType(Qt::UpArrow);
    auto *checkAll = new QPushButton(QStringLiteral("Выделить все"), this);
    checkAll->setObjectName(QStringLiteral("btnCheckAll"));
    auto *uncheckAll = new QPushButton(QStringLiteral("Снять выделение"), this);
    uncheckAll->setObjectName(QStringLiteral("btnUncheckAll"));
    top->addWidget(sbtDown);
    top->addWidget(sbtTop);
    top->addWidget(checkAll);
    top->addWidget(uncheckAll);
    top->addStretch();
    layout->addLayout(top);

    columnList = new QListWidget(this);
    columnList->setObjectName(QStringLiteral("clbColumns"));
    columnList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    columnList->setDragDropMode(QAbstractItemView::InternalMove);
    columnList->setDefaultDropAction(Qt::MoveAction);
    const QHeaderView *header = grid->horizontalHeader();
    // Walks visual positions rather than logical indexes, so the list starts in the order the user
    // currently sees. Hidden columns are listed too, unchecked.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        // Columns with a negative tag are left out of the list; applyToGrid then leaves their
        // place and visibility untouched.
        if (grid->columnTag(column) < 0)
            continue;
        auto *item = new QListWidgetItem(grid->titleCaption(column), columnList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable
                       | Qt::ItemIsDragEnabled);
        item->setCheckState(header->isSectionHidden(column) ? Qt::Unchecked : Qt::Checked);
        item->setData(ColumnRole, column);
    }
    layout->addWidget(columnList, 1);

    bottomPanel = new QWidget(this);
    auto *bottom = new QHBoxLayout(bottomPanel);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(new QLabel(QStringLiteral("Количество зафиксированных столбцов"),
                                 bottomPanel));
    seFrozen = new QSpinBox(bottomPanel);
    seFrozen->setObjectName(QStringLiteral("seFrozen"));
    seFrozen->setRange(0, 100000);
    // A negative incoming frozen count is shown as 0.
    seFrozen->setValue(std::max(0, frozenCols));
    bottom->addWidget(seFrozen);
    auto *extra = new QCheckBox(QStringLiteral("Отображать дополнительные параметры"), bottomPanel);
    extra->hide();
    bottom->addWidget(extra);
    bottom->addStretch();
    // The frozen-count row exists in every case and is only hidden, so frozenCols() still returns
    // the value passed in when the panel is not shown.
    bottomPanel->setVisible(showFrozenPanel);
    layout->addWidget(bottomPanel);

    QDialogButtonBox *buttons = OkCancelButtons(this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    layout->addWidget(buttons);

    // Up moves the selection one place towards the start of the list (step -1), down one place
    // towards the end.
    connect(sbtTop, &QToolButton::clicked, this, [this] { moveSelected(-1); });
    connect(sbtDown, &QToolButton::clicked, this, [this] { moveSelected(1); });
    const auto checkEvery = [this](Qt::CheckState state) {
        for (int i = 0; i < columnList->count(); ++i)
            columnList->item(i)->setCheckState(state);
    };
    connect(checkAll, &QPushButton::clicked, this, [checkEvery] { checkEvery(Qt::Checked); });
    connect(uncheckAll, &QPushButton::clicked, this, [checkEvery] { checkEvery(Qt::Unchecked); });
    connect(columnList, &QListWidget::itemSelectionChanged, this, &TArcProp::updateButtons);
    // A drag changes the order without any button click, so the edge buttons and the bold frozen
    // entries are recomputed here too.
    connect(columnList->model(), &QAbstractItemModel::rowsMoved, this, [this] {
        updateButtons();
        markFrozen();
    });
    connect(seFrozen, &QSpinBox::valueChanged, this, &TArcProp::markFrozen);
    // Sets the initial bold marks and button states before the dialog is first shown.
    markFrozen();
    updateButtons();
    // Restores the size and place saved by the destructor under the same key.
    runGuarded([this] { RestoreFormPlacement(this, placementKey()); });
}

TArcProp::~TArcProp()
{
    runGuarded([this] { SaveFormPlacement(this, placementKey()); });
}

int TArcProp::frozenCols() const
{
    return std::max(0, seFrozen->value());
}

// An arrow is disabled when the entry at its edge is selected, because that entry cannot move
// further; with an empty list both arrows are off.
void TArcProp::updateButtons()
{
    const int count = columnList->count();
    sbtTop->setEnabled(count > 0 && !columnList->item(0)->isSelected());
    sbtDown->setEnabled(count > 0 && !columnList->item(count - 1)->isSelected());
}

// Bolds the entries that will be frozen. With the spin box at 2, the first two list entries are
// bold and the rest are normal.
void TArcProp::markFrozen()
{
    for (int i = 0; i < columnList->count(); ++i) {
        QFont font = columnList->font();
        font.setBold(i < seFrozen->value());
        columnList->item(i)->setFont(font);
    }
}

// Moves each selected entry one place, scanning towards the direction of the move. An entry stays
// put if its target is outside the list or is itself selected, so a selected block keeps its inner
// order. Example with A B C D, B and C selected, step -1: B goes to 0 (B A C D), then C goes to 1
// (B C A D). With A and B selected instead, A is at the edge and B's target A is selected, so
// neither moves.
void TArcProp::moveSelected(int step)
{
    const int count = columnList->count();
    // Up: from the top down; down: from the bottom up; an entry at the edge stays.
    for (int n = 0; n < count; ++n) {
        const int i = step < 0 ? n : count - 1 - n;
        const int to = i + step;
        QListWidgetItem *item = columnList->item(i);
        if (!item->isSelected() || to < 0 || to >= count || columnList->item(to)->isSelected())
            continue;
        columnList->takeItem(i);
        columnList->insertItem(to, item);
        // The entry is taken out and put back, so it is selected again here to stay part of the
        // moved block for the rest of this pass and for the next click.
        item->setSelected(true);
    }
    markFrozen();
    updateButtons();
}

void TArcProp::applyToGrid()
{
    // The spin value is read first; the grid's frozen count is set to 0 while the sections move
    // and set to this value at the end.
    const int frozen = frozenCols();
    m_grid->setFrozenCols(0);
    // Listed columns take, in list order, the display places the listed columns held; columns
    // kept out of the list stay where they were.
    QHeaderView *header = m_grid->horizontalHeader();
    // Collects the visual positions held by listed columns, in left-to-right order; these are the
    // only places the listed columns are moved into.
    QList<int> places;
    for (int visual = 0; visual < header->count(); ++visual) {
        if (m_grid->columnTag(header->logicalIndex(visual)) >= 0)
            places << visual;
    }
    // Example: display order A B C D, with A unlisted, gives places [1, 2, 3]. With the list
    // reordered to D B C, D moves from 3 to 1 (A D B C); B and C are then already at 2 and 3.
    for (int i = 0; i < columnList->count() && i < places.size(); ++i) {
        const QListWidgetItem *item = columnList->item(i);
        const int column = item->data(ColumnRole).toInt();
        header->moveSection(header->visualIndex(column), places[i]);
        // An unchecked entry hides its column and a checked one shows it again; this works by
        // logical index, so it is not affected by the moves.
        m_grid->setColumnHidden(column, item->checkState() != Qt::Checked);
    }
    m_grid->setFrozenCols(frozen);
}

bool ShowArchiveProperties(VeskGridEh *grid, int &frozenCols, bool showFrozenPanel,
                           const QString &caption)
{
    // The dialog is parented to the active window so it opens over it.
    TArcProp dialog(grid, frozenCols, showFrozenPanel, QApplication::activeWindow());
    if (!caption.isEmpty())
        dialog.setWindowTitle(caption);
    // On cancel, neither the grid nor frozenCols is changed.
    if (Dialogs::exec(dialog) != QDialog::Accepted)
        return false;
    // The grid is changed first; the caller's frozenCols then gets the same clamped spin value
    // that applyToGrid used.
    dialog.applyToGrid();
    frozenCols = dialog.frozenCols();
    return true;
}

} // namespace vesk
