/*
 * Shows the reassignments: a dataset read through the provider dsRelink on the application's
 * connection, displayed in a read-only grid of four columns, the first drawn as an object-kind
 * icon. Refresh closes and reopens the dataset to read it again. The grid's layout is restored in
 * the constructor and saved in the destructor under one key.
 */
#include "fRelinkView.h"

#include "ArcIcons.h"
#include "ClientDataSet.h"
#include "GridLayout.h"
#include "RegistryKey.h"
#include "VeskApplication.h"
#include "VeskGrid.h"
#include "WaitCursor.h"
#include "uDM.h"

#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

namespace {

QString gridKey()
{
    return RegistryKey::root() + QStringLiteral("RelinkView\\TfRelinkView");
}

DataSetColumn column(const char *field, const char *title)
{
    DataSetColumn c;
    c.fieldName = QString::fromLatin1(field);
    c.title = QString::fromUtf8(title);
    return c;
}

} // namespace

TfRelinkView::TfRelinkView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TfRelinkView"));
    cdsEquips = new ClientDataSet(this);
    cdsEquips->setObjectName(QStringLiteral("cdsEquips"));
    cdsEquips->setProviderName(QStringLiteral("dsRelink"));
    // The connection is set only when DM exists.
    if (DM)
        cdsEquips->setConnection(&DM->connection());
    cdsEquips->addParam(QStringLiteral("@RETURN_VALUE"), FieldType::Integer);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    btnRefresh = new QToolButton(bar);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnRefresh->setText(QStringLiteral("  Обновить  "));
    bar->addWidget(btnRefresh);
    layout->addWidget(bar);

    grid = new VeskGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setDataSet(cdsEquips, {column("Type", " "), column("TypeName", "Объект"),
                                 column("Name_Old", "Старый"),
                                 column("Name_New", "Следует использовать")});
    grid->setTitleButtons(true);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Column 0 is the "Type" column; a Null type draws no icon.
    grid->setItemDelegateForColumn(
        0, new IconColumnDelegate(
               [](const QVariant &v) { return v.isNull() ? QPixmap() : ObjectKindIcon(v.toInt()); },
               grid));
    layout->addWidget(grid, 1);
    RestoreGridLayout(grid, gridKey());

    connect(btnRefresh, &QToolButton::clicked, this, [this] { runGuarded([this] { Refresh(); }); });
}

TfRelinkView::~TfRelinkView()
{
    runGuarded([this] { SaveGridLayout(grid, gridKey()); });
}

// Closing before opening makes the dataset read the provider again instead of keeping its rows;
// the wait cursor lasts until both calls have returned.
void TfRelinkView::Refresh()
{
    WaitCursor wait;
    cdsEquips->close();
    cdsEquips->open();
}

} // namespace vesk
