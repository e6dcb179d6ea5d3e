#pragma once

#include <QVariant>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace vesk {

class TfMov_GoodsVesk;

// The window "Состояние склада": the warehouse, chosen from every business open to the
// user, and its goods tree. A window of its own on the task bar, any number of them, freed
// when closed. It remembers the warehouse and its business for the next one.
class TMovWH : public QWidget
{
    Q_OBJECT
public:
    explicit TMovWH(QWidget *parent = nullptr);
    ~TMovWH() override;

    // Shows the last update of the stock in the caption, takes a given warehouse (Null: the
    // remembered one) and opens the tree.
    void Init(const QVariant &warehouse, bool showNull);
    // "...": the object selector over the warehouses.
    void ChooseWarehouse();

    const QVariant &warehouse() const { return ID_Warehouse; }

    TfMov_GoodsVesk *frame = nullptr;
    QLineEdit *edWH = nullptr;
    QToolButton *btnWH = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString key() const;

    QVariant ID_Warehouse;
    QVariant FID_Bsn;
    bool m_showNull = true;
    bool m_placed = false;
};

// The opening entry of the main window: demands right 2010 (nothing opens without it), then
// creates, initialises and shows a new report window.
TMovWH *OpenMovWH(const QVariant &warehouse, bool showNull);

} // namespace vesk
