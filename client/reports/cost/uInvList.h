#pragma once

#include <QEvent>
#include <QWidget>
#include <functional>

class QAction;
class QDateEdit;
class QToolButton;

namespace vesk {

class ClientDataSet;
class TEhGridFilter;
class VeskGridEh;

// The event the cost window sends to the window that opened it once an order is saved (the
// first user message + 13); it carries the order's id.
class OrderSavedEvent : public QEvent
{
public:
    static constexpr QEvent::Type Kind = QEvent::Type(QEvent::User + 13);
    explicit OrderSavedEvent(int id) : QEvent(Kind), orderId(id) {}
    int orderId;
};

// "Список заказов": the production orders of a period, opened in the cost window for creating,
// editing or copying, deleted, and given or relieved of their plan and actual visas. The main
// window keeps at most one.
class TInvList : public QWidget
{
    Q_OBJECT
public:
    explicit TInvList(QWidget *parent = nullptr);
    ~TInvList() override;

    // Opens the cost window (opener, order id or -1, copy flag); the program sets it once.
    using OrderWindowOpener = std::function<void(QWidget *opener, int id, bool copy)>;
    static void setOrderWindowOpener(OrderWindowOpener opener);

    // Reopens the orders of the period and returns to the current order.
    void Refresh();
    // Reopens the orders and moves to the order given (nothing when it is not listed).
    void ShowOrder(int id);

    ClientDataSet *cdsPrjList = nullptr; // child
    VeskGridEh *grid = nullptr;
    TEhGridFilter *filter = nullptr;
    QDateEdit *edDateFrom = nullptr;
    QDateEdit *edDateTo = nullptr;
    QToolButton *btnRefresh = nullptr;
    QAction *aNew = nullptr;
    QAction *aEdit = nullptr;
    QAction *aCopy = nullptr;
    QAction *aDelete = nullptr;
    QAction *aSetCheckDate = nullptr;
    QAction *aUnSetCheckDate = nullptr;
    QAction *aSetCheckDateFact = nullptr;
    QAction *aUnSetCheckDateFact = nullptr;

protected:
    bool event(QEvent *event) override;

private:
    void reopen();
    void updateActions();
    void openOrder(int id, bool copy);
    void setVisa(const char *method, bool set, const QString &question);
    void deleteOrder();
    int currentId() const;
};

} // namespace vesk
