/*
 * Provides the base of the provider-backed lists. The constructor binds a ClientDataSet to the
 * setup's provider, builds a read-only multi-select grid and a toolbar, and adds a layout keeper
 * that restores and saves the grid layout and frame height under the owner form. Subclasses build
 * their parts with createNameFilter, makeAction and setPopup, then load with openRows and keep the
 * position with reopen and locateRow. Batch server commands run through selectedIds and
 * callForRows. Every reset, state change or focus move of the rows reaches rowsChanged, which
 * refreshes export, the subclass's updateActions, the status count and dataChanged, in that order.
 */
#include "fDataList.h"

#include "ClientDataSet.h"
#include "DataSetTools.h"
#include "FrameLayoutKeeper.h"
#include "GridExport.h"
#include "GridLayout.h"
#include "MainStatus.h"
#include "VeskApplication.h"
#include "VeskError.h"
#include "VeskGrid.h"
#include "uDM.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>

namespace vesk {

TfDataList::TfDataList(const Setup &setup, QWidget *parent) : QWidget(parent), m_setup(setup)
{
    m_status = new FrameStatus(this, setup.statusPanel);
    m_rows = new ClientDataSet(this);
    m_rows->setObjectName(setup.provider);
    // Without a data module the rows get no connection, and opening them is left to whatever the
    // data set does then.
    if (DM)
        m_rows->setConnection(&DM->connection());
    m_rows->setProviderName(setup.provider);

    m_toolBar = new QToolBar(this);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_grid = new VeskGrid(this);
    m_grid->setTitleButtons(true);
    m_grid->setMultiSelect(true);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);

    // Both the reset and state signals, and the current-row signal below, end in rowsChanged, so
    // the export action, the commands, the count and dataChanged follow every kind of change.
    for (auto signal : {&ClientDataSet::reset, &ClientDataSet::stateChanged})
        connect(m_rows, signal, this, &TfDataList::rowsChanged);
    connect(m_rows, &ClientDataSet::currentRowChanged, this, &TfDataList::rowsChanged);

    if (!setup.exportTitle.isEmpty()) {
        // The action exists only for a non-empty export title; aExcelExp stays nullptr otherwise,
        // which rowsChanged checks before touching it.
        aExcelExp = makeAction(QStringLiteral("Экспортировать в Excel"),
                               [this] { ExportGridToExcel(m_grid, m_setup.exportTitle); });
        aExcelExp->setEnabled(false); // until rows are shown
    }

    // The key is built only when the keeper asks for it, from the owner form and
    // setup.layoutClass; restore and save both cover the grid layout and this frame's height.
    m_layout = std::make_unique<FrameLayoutKeeper>(
        this, [this] { return OwnerFormKey(this, m_setup.layoutClass); },
        [this](const QString &key) {
            RestoreGridLayout(m_grid, key);
            RestoreFrameHeight(this, key);
        },
        [this](const QString &key) {
            SaveGridLayout(m_grid, key);
            SaveFrameHeight(this, key);
        });
}

// Without the disconnect, a signal the rows send while being destroyed with the children would
// reach rowsChanged and its virtual updateActions after the subclass part is already gone.
TfDataList::~TfDataList()
{
    // The rows go with the widget's children, after the list's own part is gone.
    m_rows->disconnect(this);
}

QLayout *TfDataList::createNameFilter()
{
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("edFilter"));
    // Both sides are upper-cased and matched as a substring: typing " ab " gives "AB", so "Tabak"
    // passes and "Bank" does not.
    m_rows->setOnFilterRecord([this](ClientDataSet &rows) {
        const QString text = m_filter->text().trimmed().toUpper();
        return rows.fieldByName(QStringLiteral("Name"))->asString().toUpper().contains(text);
    });
    connect(m_filter, &QLineEdit::textChanged, this, [this] {
        // Filtering is switched on only for non-blank text and only on an open data set; a closed
        // one is left alone until it opens.
        if (m_rows->isActive())
            m_rows->setFiltered(!m_filter->text().trimmed().isEmpty());
        updateActions();
    });
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Наименование:"), this));
    row->addWidget(m_filter);
    return row;
}

QAction *TfDataList::makeAction(const QString &caption, std::function<void()> run)
{
    auto *action = new QAction(caption, this);
    // The callable is moved into the slot; runGuarded sends anything it throws to the error box
    // instead of out of the event loop.
    connect(action, &QAction::triggered, this, [run = std::move(run)] { runGuarded(run); });
    addAction(action);
    return action;
}

void TfDataList::setPopup(const QList<QAction *> &actions)
{
    // The menu is a child of the grid, so it lives and dies with it.
    auto *popup = new QMenu(m_grid);
    for (QAction *action : actions) {
        if (action)
            popup->addAction(action);
        else
            popup->addSeparator();
    }
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this, popup](const QPoint &pos) {
        popup->popup(m_grid->viewport()->mapToGlobal(pos));
    });
}

QVariant TfDataList::currentId() const
{
    return CurrentFieldValue(*m_rows, m_setup.idField);
}

QString TfDataList::currentName() const
{
    return CurrentFieldValue(*m_rows, QStringLiteral("Name")).toString();
}

void TfDataList::locateRow(const QVariant &id)
{
    // Null, zero and negative ids are ignored, so a failed or empty add result leaves the focus
    // where it is.
    if (m_rows->isActive() && !id.isNull() && id.toLongLong() > 0)
        m_rows->locate(m_setup.idField, id);
}

void TfDataList::openRows(const QList<std::pair<QString, QVariant>> &params,
                          const QVariant &positionOn)
{
    // Params are set on the closed set; params not named keep their previous values.
    m_rows->close();
    for (const auto &[name, value] : params)
        m_rows->setParamValue(name, value);
    m_rows->open();
    locateRow(positionOn);
    updateActions();
}

void TfDataList::reopen(const QVariant &positionOn)
{
    // A closed list stays closed: reopen never opens a list that openRows has not opened.
    if (!m_rows->isActive())
        return;
    m_rows->close();
    m_rows->open();
    locateRow(positionOn);
    updateActions();
}

QList<QVariant> TfDataList::selectedIds() const
{
    QList<QVariant> ids;
    const Field *idField = m_rows->fieldByName(m_setup.idField);
    // Each marked grid row's number is read as the record index in the rows.
    for (const QModelIndex &index : m_grid->selectionModel()->selectedRows())
        ids.append(m_rows->valueAt(index.row(), idField->index()));
    // With nothing marked the focused row's id is used, which is Null on an empty or closed list,
    // so the result always holds at least one entry.
    if (ids.isEmpty())
        ids.append(currentId());
    return ids;
}

QStringList TfDataList::callForRows(const QList<QVariant> &ids,
                                    const std::function<void(const QVariant &id)> &call) const
{
    // The id-to-name map is taken before any call, so names still resolve if a call makes the list
    // change.
    const int idField = m_rows->fieldByName(m_setup.idField)->index();
    const int nameField = m_rows->fieldByName(QStringLiteral("Name"))->index();
    QHash<QString, QString> names;
    for (int row = 0; row < m_rows->recordCount(); ++row) {
        names.insert(m_rows->valueAt(row, idField).toString(),
                     m_rows->valueAt(row, nameField).toString().trimmed());
    }
    QStringList refused;
    for (const QVariant &id : ids) {
        try {
            // ConnectionLost ends the loop at once, with the ids before it already processed; any
            // other VeskError only records the row. An id not in the list shows its own text, e.g.
            // "17: reason".
            call(id);
        } catch (const ConnectionLost &) {
            throw; // the rest would fail the same way
        } catch (const VeskError &error) {
            refused << names.value(id.toString(), id.toString()) + QStringLiteral(": ") +
                           error.message();
        }
    }
    return refused;
}

void TfDataList::rowsChanged()
{
    if (aExcelExp)
        aExcelExp->setEnabled(m_rows->isActive() && !m_rows->isEmpty());
    updateActions();
    // A closed list shows 0; e.g. 12 rows show countText followed by "12".
    const int count = m_rows->isActive() ? m_rows->recordCount() : 0;
    m_status->show(m_setup.countText + QString::number(count));
    Q_EMIT dataChanged();
}

} // namespace vesk
