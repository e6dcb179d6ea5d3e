/*
 * Builds and drives a stand-alone window that shows the stock of one warehouse through an embedded
 * goods frame. The constructor lays out the warehouse field, the chooser button and the frame, and
 * reads the last warehouse and business from registry values. The destructor writes them back, so
 * ID_Warehouse and FID_Bsn carry over from one window to the next. Init puts the time of the last
 * stock update in the caption, looks up the warehouse's text and business on the server and opens
 * the frame. ChooseWarehouse updates the two ids and runs Init again, and OpenMovWH checks the
 * right before any window is built.
 */
#include "uMovWHVesk.h"

#include "FormatTools.h"
#include "LayoutPersistence.h"
#include "RegistryKey.h"
#include "SelectedObj.h"
#include "ServerConnection.h"
#include "VeskApplication.h"
#include "VeskSelectorUn.h"
#include "WindowSizing.h"
#include "fMov_GoodsVesk.h"
#include "uDM.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

namespace {

// The right that OpenMovWH demands through RequireRight before a window is created.
constexpr int kStockStateRight = 2010;
// The function the warehouses are chosen for.
constexpr int kWarehouseFunction = 6;
const QString kCaption = QStringLiteral("Состояние склада");

} // namespace

TMovWH::TMovWH(QWidget *parent) : QWidget(parent, Qt::Window)
{
    // Set first, because key() builds the registry path from the object name and the constructor
    // reads through it a few lines below.
    setObjectName(QStringLiteral("MovWH"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kCaption);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout();
    auto *label = new QLabel(QStringLiteral("Склад"), this);
    edWH = new QLineEdit(this);
    edWH->setObjectName(QStringLiteral("edWH"));
    edWH->setReadOnly(true);
    label->setBuddy(edWH);
    btnWH = new QToolButton(this);
    btnWH->setObjectName(QStringLiteral("btnWH"));
    btnWH->setText(QStringLiteral("..."));
    btnWH->setToolTip(QStringLiteral("Выбрать склад"));
    btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    top->addWidget(label);
    top->addWidget(edWH, 1);
    top->addWidget(btnWH);
    top->addSpacing(20);
    top->addWidget(btnClose);
    layout->addLayout(top);
    frame = new TfMov_GoodsVesk(this);
    layout->addWidget(frame, 1);

    // These value names must match the ones the destructor writes. A warehouse passed to Init
    // later overrides this remembered one.
    ID_Warehouse = ReadRegVariant(key(), QStringLiteral("ID_Warehouse2"));
    FID_Bsn = ReadRegVariant(key(), QStringLiteral("FID_Bsn2"));
    SetFirstRunSize(this, QSize(900, 600));

    connect(btnWH, &QToolButton::clicked, this,
            [this] { runGuarded([this] { ChooseWarehouse(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

// Runs when the window closes, because of WA_DeleteOnClose; the ids and placement saved here are
// what the next window starts from.
TMovWH::~TMovWH()
{
    runGuarded([this] {
        WriteRegVariant(ID_Warehouse, key(), QStringLiteral("ID_Warehouse2"));
        WriteRegVariant(FID_Bsn, key(), QStringLiteral("FID_Bsn2"));
        SaveFormPlacement(this, key());
    });
}

QString TMovWH::key() const
{
    return RegistryKey::root() + objectName();
}

void TMovWH::showEvent(QShowEvent *event)
{
    // Placement is restored on the first show only, so showing the window again does not undo the
    // size the user has given it since.
    if (!m_placed) {
        m_placed = true;
        RestoreFormPlacement(this, key());
    }
    QWidget::showEvent(event);
}

void TMovWH::Init(const QVariant &warehouse, bool showNull)
{
    m_showNull = showNull;
    ServerConnection &connection = DM->connection();
    QVariantList none;
    const QVariant updated = connection.call(QStringLiteral("RP_WHStateDates_Get"), none);
    QString caption = kCaption;
    // A missing or null date leaves the plain caption.
    if (updated.isValid() && !updated.isNull()) {
        caption += QStringLiteral(" - последнее обновление ") +
                   FormatDateTime(QStringLiteral("yy-mm-dd hh:nn"), updated.toDateTime());
    }
    setWindowTitle(caption);
    if (warehouse.isValid() && !warehouse.isNull())
        ID_Warehouse = warehouse;
    // Cleared before the lookup, so a failed GetWH, or no warehouse at all, leaves both the field
    // and the frame's info text empty.
    edWH->clear();
    if (ID_Warehouse.isValid() && !ID_Warehouse.isNull()) {
        QVariantList args{ID_Warehouse, QVariant(), QVariant(), QVariant()};
        // GetWH fills args[1..3] in place. The business id in args[3] replaces FID_Bsn only when
        // the call does not return -1.
        if (connection.call(QStringLiteral("GetWH"), args).toInt() != -1) {
            edWH->setText(args[2].toString() + u'/' + args[1].toString());
            FID_Bsn = args[3];
        }
    }
    frame->setInfo(edWH->text().isEmpty() ? QString() : QStringLiteral("Склад: ") + edWH->text());
    // A null id of any type is passed on as an untyped null QVariant.
    frame->Open(ID_Warehouse.isNull() ? QVariant() : ID_Warehouse, FID_Bsn, m_showNull);
}

void TMovWH::ChooseWarehouse()
{
    TSelectedObj selected;
    selected.Kind = KindWarehouses;
    selected.ObjId = ID_Warehouse;
    selected.BsnId = FID_Bsn;
    // The mask restricts the selector to warehouses. A false return leaves the ids unchanged.
    if (!SelectSysObject(kWarehouseFunction, selected, QVariant(), KindSet(1u << KindWarehouses)))
        return;
    if (selected.Kind != KindWarehouses || selected.ObjId.isNull())
        return;
    edWH->setText(selected.BsnName + u'/' + selected.ObjName);
    ID_Warehouse = selected.ObjId;
    FID_Bsn = selected.BsnId;
    // Passing no warehouse makes Init keep the one just chosen. Init clears the field and fills it
    // again from the server.
    Init(QVariant(), m_showNull);
}

TMovWH *OpenMovWH(const QVariant &warehouse, bool showNull)
{
    DM->RequireRight(kStockStateRight, QVariant());
    // Held in a unique_ptr until shown, so the window is freed if Init throws. After release, Qt
    // deletes it on close.
    auto window = std::make_unique<TMovWH>();
    window->Init(warehouse, showNull);
    window->show();
    return window.release();
}

} // namespace vesk
