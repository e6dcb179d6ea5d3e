// The orders list against a real server: the main window's command, the orders of a period
// with their visas, the actions each row allows, the visas and the deletion asked for, and
// the message of a saved order reloading the list and moving to the order.
#include "ClientDataSet.h"
#include "DataSetModel.h"
#include "RowLookDelegate.h"
#include "ServerConnection.h"
#include "ShellFixture.h"
#include "VeskGridEh.h"
#include "uInvList.h"
#include "uMainForm.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDateEdit>
#include <QTest>

using namespace vesk;
using vesk::test::LoggedInSession;
using vesk::test::ScriptedDialogs;

namespace {

// The order numbers listed, "*" marking a bold row (no plan visa yet).
QString listed(TInvList &list)
{
    QStringList numbers;
    auto *look = qobject_cast<RowLookDelegate *>(list.grid->itemDelegate());
    const int field = list.cdsPrjList->fieldByName(QStringLiteral("SPrjNum"))->index();
    for (int row = 0; row < list.cdsPrjList->recordCount(); ++row) {
        numbers.append(list.cdsPrjList->valueAt(row, field).toString() +
                       (look->look(row).bold ? QStringLiteral("*") : QString()));
    }
    return numbers.join(u' ');
}

QString enabledActions(TInvList &list)
{
    QStringList names;
    for (QAction *action :
         {list.aEdit, list.aCopy, list.aDelete, list.aSetCheckDate, list.aUnSetCheckDate,
          list.aSetCheckDateFact, list.aUnSetCheckDateFact}) {
        if (action->isEnabled())
            names.append(action->objectName());
    }
    return names.join(u' ');
}

void showDecember(TInvList &list)
{
    list.edDateFrom->setDate(QDate(2026, 12, 1));
    list.edDateTo->setDate(QDate(2026, 12, 31));
    list.Refresh();
}

} // namespace

class TestInvList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_session.start(), qPrintable(m_session.failure())); }

    void openedOnceFromTheMainWindow()
    {
        TMainForm form(m_session.dm());
        form.aOrdersList->trigger();
        auto *list = form.findChild<TInvList *>();
        QVERIFY(list);
        QCOMPARE(list->windowTitle(), QStringLiteral("Список заказов"));
        QCOMPARE(list->edDateTo->date(), QDate::currentDate());
        QCOMPARE(list->edDateFrom->date(), QDate::currentDate().addDays(-7));
        showDecember(*list);
        list->cdsPrjList->locate(QStringLiteral("PrjNum"), 503);
        // A second command brings the same window forward without reloading it.
        form.aOrdersList->trigger();
        QCOMPARE(form.findChildren<TInvList *>().size(), 1);
        QCOMPARE(list->cdsPrjList->fieldByName(QStringLiteral("PrjNum"))->asInteger(), 503);
        QCOMPARE(list->grid->dataModel()->headerData(2, Qt::Horizontal).toString(),
                 QStringLiteral("Завизирован"));
    }

    void actionsFollowTheVisas_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no visa") << 501 << "aEdit aCopy aSetCheckDate";
        QTest::newRow("plan visa")
            << 502 << "aEdit aCopy aDelete aUnSetCheckDate aSetCheckDateFact";
        QTest::newRow("both visas")
            << 503 << "aEdit aCopy aDelete aUnSetCheckDate aUnSetCheckDateFact";
        QTest::newRow("actuals sent on") << 504 << "aEdit aCopy aDelete aUnSetCheckDate";
    }
    void actionsFollowTheVisas()
    {
        QFETCH(int, number);
        QFETCH(QString, expected);
        TInvList list;
        QAbstractItemModelTester tester(list.grid->model());
        showDecember(list);
        QCOMPARE(listed(list), QStringLiteral("501* 502 503 504"));
        QVERIFY(list.cdsPrjList->locate(QStringLiteral("PrjNum"), number));
        QCOMPARE(enabledActions(list), expected);
    }

    // Each row changes the server's data and undoes it again, so every row starts from the
    // demo orders.
    void visasGivenAndTaken_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("undo");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plan visa") << 501 << "aSetCheckDate"
                                   << "aUnSetCheckDate"
                                   << "Завизировать?"
                                   << "501 502 503 504";
        QTest::newRow("plan visa taken off") << 502 << "aUnSetCheckDate"
                                             << "aSetCheckDate"
                                             << "Снять визирование?"
                                             << "501* 502* 503 504";
        QTest::newRow("actual visa") << 502 << "aSetCheckDateFact"
                                     << "aUnSetCheckDateFact"
                                     << "Завизировать фактические данные?"
                                     << "501* 502 503 504";
    }
    void visasGivenAndTaken()
    {
        QFETCH(int, number);
        QFETCH(QString, action);
        QFETCH(QString, undo);
        QFETCH(QString, question);
        QFETCH(QString, expected);
        TInvList list;
        showDecember(list);
        QVERIFY(list.cdsPrjList->locate(QStringLiteral("PrjNum"), number));
        ScriptedDialogs dialogs;
        // "No" first: nothing changes.
        dialogs.answers = {QMessageBox::No, QMessageBox::Yes, QMessageBox::Yes};
        list.findChild<QAction *>(action)->trigger();
        QCOMPARE(listed(list), QStringLiteral("501* 502 503 504"));
        list.findChild<QAction *>(action)->trigger();
        QCOMPARE(listed(list), expected);
        QCOMPARE(list.cdsPrjList->fieldByName(QStringLiteral("PrjNum"))->asInteger(), number);
        QCOMPARE(dialogs.texts().value(0), question);
        QCOMPARE(dialogs.messages.value(0).caption, QStringLiteral("Подтвердите визирование"));
        list.findChild<QAction *>(undo)->trigger();
        QCOMPARE(listed(list), QStringLiteral("501* 502 503 504"));
    }

    void deletion()
    {
        TInvList list;
        showDecember(list);
        ScriptedDialogs dialogs;
        dialogs.answers = {QMessageBox::Yes};
        // The order with its actual visa stays: the server says why.
        QVERIFY(list.cdsPrjList->locate(QStringLiteral("PrjNum"), 503));
        list.aDelete->trigger();
        QCOMPARE(dialogs.texts().value(0), QStringLiteral("Удалить заказ?"));
        QCOMPARE(dialogs.texts().value(1),
                 QStringLiteral("Заказ завизирован по факту: удалить его нельзя"));
        QCOMPARE(listed(list), QStringLiteral("501* 502 503 504"));
    }

    void savedOrderMessage()
    {
        TInvList list;
        showDecember(list);
        QVERIFY(list.cdsPrjList->locate(QStringLiteral("PrjNum"), 501));
        // An order saved meanwhile by someone else shows up after the message.
        QVariantList args{1, QDateTime::currentDateTime()};
        m_session.dm().connection().call(QStringLiteral("Inv_ProjectSetCheckDate"), args);
        OrderSavedEvent saved(3);
        QCoreApplication::sendEvent(&list, &saved);
        QCOMPARE(list.cdsPrjList->fieldByName(QStringLiteral("PrjNum"))->asInteger(), 503);
        QCOMPARE(listed(list), QStringLiteral("501 502 503 504"));
        args = {1, QVariant()};
        m_session.dm().connection().call(QStringLiteral("Inv_ProjectSetCheckDate"), args);
        // An order outside the period: the list stays where it is.
        OrderSavedEvent unknown(999);
        QCoreApplication::sendEvent(&list, &unknown);
        QCOMPARE(listed(list), QStringLiteral("501* 502 503 504"));
    }

private:
    LoggedInSession m_session;
};

QTEST_MAIN(TestInvList)

#include "tst_e2e_InvList.moc"
