#pragma once

#include "InvObj.h"

#include <QPointer>
#include <QWidget>

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QAction;
class QComboBox;

namespace vesk {

class ClientDataSet;
class VeskGridEh;

// "Заказ": one production order with its working times, raw materials, preliminary cost and
// visas. Saves the order, its time items and raw lines in one server transaction and then
// tells the window that opened it (OrderSavedEvent). Not modal; frees itself when closed.
class TInvMain : public QWidget
{
    Q_OBJECT
public:
    // Opens the window for an order (-1: a new one), or for a copy of it; shows the error and
    // answers nullptr when the order cannot be opened.
    static TInvMain *Open(QWidget *opener, int id, bool copy);

    ~TInvMain() override;

    // Checks the inputs a save needs; false after telling the user what is missing.
    bool ValidateOrder();
    // Saves the order with its time items and raw lines; throws VeskError with the server's
    // reason, everything undone, when anything is refused.
    void SaveOrder();
    int orderId() const { return m_id; }

    ClientDataSet *cdsPP = nullptr;      // child
    ClientDataSet *cdsTime = nullptr;    // child
    ClientDataSet *cdsInvWare = nullptr; // child
    ClientDataSet *cdsBuh = nullptr;     // child; the raw materials used (and the costs)
    ClientDataSet *cdsMade = nullptr;    // child; the goods produced
    QLineEdit *edPrjNum = nullptr;
    QDateEdit *edPrjDate = nullptr;
    QLineEdit *edName = nullptr;
    QLineEdit *edAmount1 = nullptr;
    QLineEdit *edOwnName = nullptr;
    QLineEdit *edKomposit = nullptr;
    QLineEdit *edFIO = nullptr;
    QLineEdit *edFIOFFF = nullptr;
    QTabWidget *pages = nullptr;
    VeskGridEh *gridTime = nullptr;
    VeskGridEh *gridRaw = nullptr;
    QTableWidget *gridPre = nullptr;
    QPlainTextEdit *memoComment = nullptr;
    QComboBox *cbSection = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnVisa = nullptr;
    QPushButton *btnAddGoods = nullptr;
    QPushButton *btnRemoveGoods = nullptr;
    QPushButton *btnClearGoods = nullptr;
    QComboBox *cbShow = nullptr; // all raw lines, planned ones, actual ones
    QPushButton *btnRecalc = nullptr;
    QPushButton *btnReportRecalc = nullptr;
    QPushButton *btnReportExcel = nullptr;
    QLineEdit *edPlateCost = nullptr;
    QLineEdit *edFilmCost = nullptr;
    QLineEdit *edPlatePrice = nullptr;
    QLineEdit *edFilmPrice = nullptr;
    VeskGridEh *gridBuh = nullptr;
    VeskGridEh *gridMade = nullptr;
    QPushButton *btnTimeExcel = nullptr;
    QPushButton *btnRawExcel = nullptr;
    QAction *aVisaPlan = nullptr;
    QAction *aVisaFact = nullptr;

    TInvObj actual;
    TInvObj plan;

private:
    TInvMain(QWidget *opener, int id);
    void build();
    void open(bool copy);
    void buildCostObject(TInvObj &inv);
    void loadActual();
    void loadHeader();
    void storeHeader();
    void applyReadOnly();
    void computePreliminary();
    // The report tab: plate and film costs and prices, raw materials used, goods produced.
    void computeReport();
    void reportToExcel();
    void addGoods();
    void removeGoods();
    void clearGoods();
    void enableRemoval();
    // The section's lines, and of them the planned or actual ones as cbShow says.
    void filterRaw();
    enum { ShowAll, ShowPlan, ShowActual };
    void ok();
    void visaPlan();
    void visaFact();
    void finish(const char *visaMethod);

    QPointer<QWidget> m_opener; // not owned; the list may close first
    int m_id = -1;
    bool m_readOnly = false;
    bool m_planVisa = false;
};

} // namespace vesk
