/*
 * Base dialog that lists a provider's rows read-only in a grid with whole-row selection, using the
 * shared connection. Subclasses add parameters to dataSet() before openOn reads the rows. OK is
 * enabled only while the list is open and not empty, and it is checked again after each dataset
 * reset and each openOn.
 */
#include "GridSelector.h"

#include "ClientDataSet.h"
#include "DialogButtons.h"
#include "VeskGrid.h"
#include "WindowSizing.h"
#include "uDM.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

TGridSelector::TGridSelector(const QString &provider, const QList<DataSetColumn> &columns,
                             QWidget *parent)
    : QDialog(parent)
{
    m_rows = new ClientDataSet(this);
    m_rows->setConnection(&DM->connection());
    m_rows->setProviderName(provider);
    m_grid = new VeskGrid(this);
    m_grid->setObjectName(QStringLiteral("grdList"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setDataSet(m_rows, columns);
    m_buttons = OkCancelButtons(this);
    m_ok = m_buttons->button(QDialogButtonBox::Ok);
    // A double-click does nothing while OK is disabled, for example on an empty list.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (m_ok->isEnabled())
            m_ok->click();
    });
    connect(m_rows, &ClientDataSet::reset, this, &TGridSelector::updateOk);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addWidget(m_buttons);
    updateOk();
    SetFirstRunSize(this, QSize(520, 400)); // a stored placement, restored when shown, wins
    m_layout = KeepFormLayout(this, m_grid);
}

QPushButton *TGridSelector::addButton(const QString &caption)
{
    return m_buttons->addButton(caption, QDialogButtonBox::ActionRole);
}

void TGridSelector::openOn(const QString &field, const QVariant &value)
{
    // Closing first makes a repeated call read the rows again with the current parameters.
    m_rows->close();
    m_rows->open();
    // A Null or invalid value skips locate and leaves the row that the open made current.
    if (!value.isNull() && value.isValid())
        m_rows->locate(field, value);
    updateOk();
}

void TGridSelector::updateOk()
{
    m_ok->setEnabled(m_rows->isActive() && !m_rows->isEmpty());
}

} // namespace vesk
