// The cost window against a real server: an order opened with its times, raw lines and
// preliminary cost; a new order and a copy saved (the copy's duplicate number refused with
// nothing written), a refused line sent again whole, the visas, the checks before a save, the
// saved-order message to the orders list (which may have closed first), the raw lines' filters
// and removal, and the grids and the report written to Excel and read back.
#include "ClientDataSet.h"
#include "ServerConnection.h"
#include "ShellFixture.h"
#include "SpreadsheetDesk.h"
#include "TemplateMaker.h"
#include "VeskGridEh.h"
#include "uInvList.h"
#include "uInvMain.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace vesk;
using vesk::test::LoggedInSession;
using vesk::test::ScriptedDialogs;

namespace {

QString column(ClientDataSet &dataSet, const char *field)
{
    QStringList values;
    const int index = dataSet.fieldByName(QString::fromLatin1(field))->index();
    for (int row = 0; row < dataSet.recordCount(); ++row) {
        const QVariant value = dataSet.valueAt(row, index);
        values.append(value.isNull() ? QStringLiteral("-") : value.toString());
    }
    return values.join(u' ');
}

// The orders of December as "number:plan visa:actual visa" (+ or -).
QString orders(TDM &dm)
{
    ClientDataSet list;
    list.setConnection(&dm.connection());
    list.setProviderName(QStringLiteral("dsPrjList"));
    list.addParam(QStringLiteral("@RETURN_VALUE"), FieldType::Integer);
    list.addParam(QStringLiteral("@DateFrom"), FieldType::DateTime,
                  QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
    list.addParam(QStringLiteral("@DateTo"), FieldType::DateTime,
                  QDateTime(QDate(2027, 12, 31), QTime(0, 0)));
    list.open();
    QStringList rows;
    for (list.first(); !list.eof(); list.next()) {
        const auto mark = [&list](const char *field) {
            return list.fieldByName(QString::fromLatin1(field))->isNull() ? QStringLiteral("-")
                                                                          : QStringLiteral("+");
        };
        rows.append(QString::number(list.fieldByName(QStringLiteral("PrjNum"))->asInteger()) +
                    u':' + mark("CheckDate") + mark("CheckDateFact"));
    }
    rows.sort();
    return rows.join(u' ');
}

const QString DemoOrders = QStringLiteral("501:-- 502:+- 503:++ 504:++");

} // namespace

class TestInvMain : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_session.start(), qPrintable(m_session.failure()));
        m_python = testkit::openpyxlPython();
    }

    void openedOrder()
    {
        QPointer<TInvMain> window = TInvMain::Open(nullptr, 1, false);
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Заказ"));
        QCOMPARE(window->edPrjNum->text(), QStringLiteral("501"));
        QCOMPARE(window->edAmount1->text(), QStringLiteral("50000.00"));
        QCOMPARE(column(*window->cdsTime, "ValHM"),
                 QStringLiteral("02:30 01:00 01:30 06:00 03:00 04:00"));
        QCOMPARE(column(*window->cdsTime, "Diff"),
                 QStringLiteral("-0.50 0.00 -0.50 -0.50 0.00 -0.50"));
        // The glue was taken without a plan: no average price where nothing is planned.
        QCOMPARE(column(*window->cdsInvWare, "GName").count(u' ') >= 7, true);
        QCOMPARE(column(*window->cdsInvWare, "Amount"),
                 QStringLiteral("4 2.5 1240 6.5 3.8 1180 42 4"));
        QCOMPARE(column(*window->cdsInvWare, "FPP"),
                 QStringLiteral("true true false false false false false false"));
        // The plate section's statistical cost: the plate materials taken (10600 + 775).
        QCOMPARE(window->actual.First().StatCost.toDouble(), 11375.0);
        window->pages->setCurrentIndex(2);
        QCOMPARE(window->gridPre->verticalHeaderItem(7)->text(),
                 QStringLiteral("Итого стоимость выполнения заказа"));
        QVERIFY(!window->gridPre->item(8, 4)->text().isEmpty());
        window->close();
        QTRY_VERIFY(!window);
    }

    void newOrderSavedAndListMovedToIt()
    {
        TInvList list;
        list.edDateFrom->setDate(QDate::currentDate().addDays(-1));
        list.edDateTo->setDate(QDate::currentDate());
        list.Refresh();
        ScriptedDialogs dialogs;
        QPointer<TInvMain> window = TInvMain::Open(&list, -1, false);
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Новый заказ"));
        // Nothing is sent before the checks pass.
        QTest::mouseClick(window->btnOk, Qt::LeftButton);
        QCOMPARE(dialogs.texts(), QStringList{"Не введен номер заказа"});
        QCOMPARE(dialogs.messages.value(0).caption, QStringLiteral("Не введены данные"));
        QTest::keyClicks(window->edPrjNum, "701");
        window->edName->setText(QStringLiteral("Этикетка новая"));
        QTest::keyClicks(window->edAmount1, "1000");
        QTest::mouseClick(window->btnOk, Qt::LeftButton);
        QCOMPARE(dialogs.texts().size(), 1);
        QTRY_VERIFY(!window);
        QCOMPARE(list.cdsPrjList->fieldByName(QStringLiteral("PrjNum"))->asInteger(), 701);
        QCOMPARE(orders(m_session.dm()), DemoOrders + QStringLiteral(" 701:--"));
        deleteOrder(list);
    }

    void copyWithTheSameNumberRefused()
    {
        ScriptedDialogs dialogs;
        QPointer<TInvMain> window = TInvMain::Open(nullptr, 1, true);
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Новый заказ"));
        // The copy keeps the planned lines and times, not the actuals.
        QCOMPARE(column(*window->cdsInvWare, "Amount"), QStringLiteral("- - - - - - -"));
        QCOMPARE(column(*window->cdsTime, "Val"), QStringLiteral("- - - - - -"));
        QTest::mouseClick(window->btnOk, Qt::LeftButton);
        QCOMPARE(dialogs.texts().value(0),
                 QStringLiteral("Заказ не сохранен: Заказ с номером 501 уже есть"));
        QVERIFY(window);
        QCOMPARE(orders(m_session.dm()), DemoOrders);
        window->edPrjNum->setText(QStringLiteral("702"));
        QTest::mouseClick(window->btnOk, Qt::LeftButton);
        QTRY_VERIFY(!window);
        QCOMPARE(orders(m_session.dm()), DemoOrders + QStringLiteral(" 702:--"));
        TInvList list;
        list.edDateFrom->setDate(QDate(2026, 12, 1));
        list.Refresh();
        QVERIFY(list.cdsPrjList->locate(QStringLiteral("PrjNum"), 702));
        QPointer<TInvMain> copy = TInvMain::Open(
            nullptr, int(list.cdsPrjList->fieldByName("id_Project")->asInteger()), false);
        QCOMPARE(column(*copy->cdsInvWare, "AmountPlan"), QStringLiteral("4 2 1200 6 4 1150 40"));
        copy->close();
        deleteOrder(list);
    }

    // The order is accepted, then one of its raw lines refused: nothing stays on the server,
    // and OK once the line is mended saves the order with every time item and raw line.
    void refusedLineThenSavedWhole()
    {
        ScriptedDialogs dialogs;
        QPointer<TInvMain> window = TInvMain::Open(nullptr, 1, true);
        QVERIFY(window);
        window->edPrjNum->setText(QStringLiteral("704"));
        const QString timePlans = column(*window->cdsTime, "ValPlan");
        Field *goods = window->cdsInvWare->fieldByName("id_Goods");
        goods->setReadOnly(false);
        window->cdsInvWare->last();
        const QVariant realGoods = goods->value();
        window->cdsInvWare->edit();
        goods->setValue(999999);
        window->cdsInvWare->post();
        QTest::mouseClick(window->btnOk, Qt::LeftButton);
        QCOMPARE(dialogs.texts(),
                 QStringList{"Ошибка при сохранении сырьевых затрат: Товар строки не найден "
                             "среди товаров калькуляции"});
        QVERIFY(window);
        QCOMPARE(orders(m_session.dm()), DemoOrders);
        QCOMPARE(window->windowTitle(), QStringLiteral("Новый заказ"));
        QVERIFY(window->cdsPP->changeCount() > 0);
        QVERIFY(window->cdsInvWare->locate(QStringLiteral("id_Goods"), 999999));
        window->cdsInvWare->edit();
        goods->setValue(realGoods);
        window->cdsInvWare->post();
        QTest::mouseClick(window->btnOk, Qt::LeftButton);
        QTRY_VERIFY(!window);
        QCOMPARE(dialogs.texts().size(), 1);
        QCOMPARE(orders(m_session.dm()), DemoOrders + QStringLiteral(" 704:--"));
        TInvList list;
        list.edDateFrom->setDate(QDate(2026, 12, 1));
        list.Refresh();
        QVERIFY(list.cdsPrjList->locate(QStringLiteral("PrjNum"), 704));
        QPointer<TInvMain> saved = TInvMain::Open(
            nullptr, int(list.cdsPrjList->fieldByName("id_Project")->asInteger()), false);
        QVERIFY(saved);
        QCOMPARE(column(*saved->cdsInvWare, "AmountPlan"), QStringLiteral("4 2 1200 6 4 1150 40"));
        QCOMPARE(column(*saved->cdsTime, "ValPlan"), timePlans);
        saved->close();
        deleteOrder(list);
    }

    // The time and raw grids go to Excel as they show, titled with the order's number.
    void gridsToExcel_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("header");
        QTest::newRow("time") << "btnTimeExcel" << "Временные затраты, заказ №501"
                              << "Линия|Действие|План|Время (доли часов)";
        QTest::newRow("raw") << "btnRawExcel" << "Сырьевые затраты, заказ №501"
                             << "ФПП|Наименование|План|Ед. изм";
    }

    void gridsToExcel()
    {
        QFETCH(QString, button);
        QFETCH(QString, title);
        QFETCH(QString, header);
        testkit::SpreadsheetDesk desk;
        ScriptedDialogs dialogs;
        QPointer<TInvMain> window = TInvMain::Open(nullptr, 1, false);
        QVERIFY(window);
        auto *press = window->findChild<QPushButton *>(button);
        QVERIFY(press);
        const int rows = (button == u"btnTimeExcel" ? window->cdsTime : window->cdsInvWare)
                             ->recordCount();
        QTest::mouseClick(press, Qt::LeftButton);
        const QStringList files = desk.published();
        QCOMPARE(files.size(), 1);
        QVERIFY2(files[0].startsWith(title), qPrintable(files[0]));
        QCOMPARE(dialogs.texts(), QStringList(QStringLiteral("Книга сохранена в файле\n") +
                                              QDir::toNativeSeparators(desk.path(files[0]))));
        window->close();
        if (m_python.isEmpty())
            QSKIP("python3 with openpyxl is not installed");
        // The title, the header's top row (a merged caption once), the first caption below it,
        // one line per row.
        const QString sheet = testkit::openpyxlRun(
            m_python, desk.path(files[0]),
            QStringLiteral("print(book['A1'].value)\n"
                           "print('|'.join(str(c.value) for c in book[3][:3]) + '|' + str(book['C4'].value))\n"
                           "print(book.max_row)\n"));
        const QStringList lines = sheet.split(u'\n');
        QCOMPARE(lines.value(0), title);
        QCOMPARE(lines.value(1), header);
        QVERIFY2(lines.value(2).toInt() >= rows + 4, qPrintable(sheet));
    }

    // The report is asked for first, then read from the operations of the order's number and
    // written as one titled sheet with its totals.
    void reportToExcel()
    {
        testkit::SpreadsheetDesk desk;
        ScriptedDialogs dialogs;
        QPointer<TInvMain> window = TInvMain::Open(nullptr, 1, false);
        QVERIFY(window);
        QCOMPARE(window->pages->tabText(4), QStringLiteral("Отчет"));
        QVERIFY(window->pages->isTabVisible(4));
        QTest::mouseClick(window->btnReportExcel, Qt::LeftButton);
        QCOMPARE(dialogs.texts(), QStringList{"Сначала нажмите \"Пересчитать\""});
        QCOMPARE(desk.published(), QStringList{});
        QTest::mouseClick(window->btnReportRecalc, Qt::LeftButton);
        QCOMPARE(dialogs.texts().size(), 1);
        QVERIFY(window->cdsBuh->recordCount() > 0);
        QVERIFY(window->cdsMade->recordCount() > 0);
        const double used = window->cdsBuh->sum(QStringLiteral("Summ")).toDouble();
        const double made = window->cdsMade->sum(QStringLiteral("Amount")).toDouble();
        QVERIFY(!window->edPlatePrice->text().isEmpty());
        QTest::mouseClick(window->btnReportExcel, Qt::LeftButton);
        const QStringList files = desk.published();
        QCOMPARE(files.size(), 1);
        const QString title = QStringLiteral("Нормы расхода сырья на заказ №501");
        QVERIFY2(files[0].startsWith(title), qPrintable(files[0]));
        window->close();
        if (m_python.isEmpty())
            QSKIP("python3 with openpyxl is not installed");
        // Column A with the value beside each caption that has one (quantity or sum).
        const QString sheet = testkit::openpyxlRun(
            m_python, desk.path(files[0]),
            QStringLiteral("print(book['A1'].value)\n"
                           "for r in book.iter_rows(min_row=2):\n"
                           "    a = r[0].value\n"
                           "    v = r[4].value if r[4].value is not None else r[3].value\n"
                           "    if a in ('Итого', 'Стоимость клише', 'Стоимость пленки',\n"
                           "             'Сумма временных затрат в долях часов'):\n"
                           "        print(a, round(v or 0, 2))\n"
                           "    elif a in ('Произведено', 'Расход сырья'):\n"
                           "        print(a)\n"));
        const QStringList lines = sheet.split(u'\n');
        QCOMPARE(lines.value(0), title);
        QCOMPARE(lines.value(1), QStringLiteral("Произведено"));
        QCOMPARE(lines.value(2).section(u' ', 0, 0), QStringLiteral("Итого"));
        QCOMPARE(lines.value(2).section(u' ', 1).toDouble(), made);
        QCOMPARE(lines.value(3), QStringLiteral("Расход сырья"));
        QCOMPARE(lines.value(4).section(u' ', 1).toDouble(), std::round(used * 100) / 100);
        QCOMPARE(lines.value(5).section(u' ', 0, 1), QStringLiteral("Стоимость клише"));
        QCOMPARE(lines.value(7).section(u' ', 0, -2),
                 QStringLiteral("Сумма временных затрат в долях часов"));
        QCOMPARE(lines.value(7).section(u' ', -1).toDouble(), 18.0);
    }

    // Order 501 has eight raw lines: seven planned, all taken.
    void rawLinesShown_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("planColumns");
        QTest::addColumn<bool>("actualColumns");
        QTest::newRow("all") << 0 << 8 << true << true;
        QTest::newRow("plan") << 1 << 7 << true << false;
        QTest::newRow("actual") << 2 << 8 << false << true;
    }

    void rawLinesShown()
    {
        QFETCH(int, shown);
        QFETCH(int, lines);
        QFETCH(bool, planColumns);
        QFETCH(bool, actualColumns);
        QPointer<TInvMain> window = TInvMain::Open(nullptr, 1, false);
        QVERIFY(window);
        QCOMPARE(window->cbShow->itemText(shown),
                 (QStringList{"Показывать все", "Показывать только план",
                              "Показывать только факт"}
                      .value(shown)));
        // Chosen from the keyboard; "all" after another choice shows every column again.
        for (int i = 0; i < std::max(shown, 1); ++i)
            QTest::keyClick(window->cbShow, Qt::Key_Down);
        if (shown == 0)
            QTest::keyClick(window->cbShow, Qt::Key_Up);
        QCOMPARE(window->cbShow->currentIndex(), shown);
        QCOMPARE(window->cdsInvWare->recordCount(), lines);
        const auto shownColumn = [&window](const QString &title) {
            for (int c = 0; c < window->gridRaw->dataModel()->columnCount(); ++c) {
                if (window->gridRaw->dataModel()->column(c).title == title)
                    return !window->gridRaw->isColumnHidden(c);
            }
            return false;
        };
        QCOMPARE(shownColumn(QStringLiteral("План|Кол-во")), planColumns);
        QCOMPARE(shownColumn(QStringLiteral("План|Цена")), planColumns);
        QCOMPARE(shownColumn(QStringLiteral("Факт|Кол-во")), actualColumns);
        // The section filter joins the kind filter: the first section's plate lines.
        window->cbSection->setCurrentIndex(1);
        QVERIFY(window->cdsInvWare->recordCount() <= lines);
        QVERIFY(window->cdsInvWare->filter().contains(u"id_Manufact="));
        QCOMPARE(window->cdsInvWare->filter().contains(u"AmountPlan>0"), shown == 1);
        window->close();
    }

    // Lines selected with Ctrl go together; "Очистить" asks with No first and clears all.
    void rawLinesRemoved()
    {
        ScriptedDialogs dialogs;
        QPointer<TInvMain> window = TInvMain::Open(nullptr, 1, false);
        QVERIFY(window);
        window->show();
        window->pages->setCurrentIndex(1);
        VeskGridEh *grid = window->gridRaw;
        const auto click = [grid](int row, Qt::KeyboardModifiers keys) {
            const QRect cell = grid->visualRect(grid->model()->index(row, 1));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, keys, cell.center());
        };
        QVERIFY(window->btnRemoveGoods->isEnabled());
        QVERIFY(window->btnClearGoods->isEnabled());
        click(0, Qt::NoModifier);
        click(2, Qt::ControlModifier);
        QCOMPARE(grid->selectedRowNumbers(), (QList<int>{0, 2}));
        dialogs.answers = {QMessageBox::Yes};
        QTest::mouseClick(window->btnRemoveGoods, Qt::LeftButton);
        QCOMPARE(dialogs.texts(), QStringList{"Удалить 2 товаров?"});
        QCOMPARE(dialogs.messages.value(0).caption, QStringLiteral("Подтвердите удаление"));
        QCOMPARE(window->cdsInvWare->recordCount(), 6);
        QCOMPARE(column(*window->cdsInvWare, "Amount"), QStringLiteral("2.5 6.5 3.8 1180 42 4"));
        dialogs.answers = {QMessageBox::No};
        QTest::mouseClick(window->btnClearGoods, Qt::LeftButton);
        QCOMPARE(dialogs.texts().value(1), QStringLiteral("Очистить перечень товаров?"));
        QCOMPARE(dialogs.messages.value(1).caption, QStringLiteral("Подтвердите очистку"));
        QCOMPARE(window->cdsInvWare->recordCount(), 6);
        window->cbSection->setCurrentIndex(1);
        dialogs.answers = {QMessageBox::Yes};
        QTest::mouseClick(window->btnClearGoods, Qt::LeftButton);
        window->cbSection->setCurrentIndex(0);
        QCOMPARE(window->cdsInvWare->recordCount(), 0);
        QCOMPARE(window->cdsInvWare->changeCount(), 8);
        QVERIFY(!window->btnRemoveGoods->isEnabled());
        QVERIFY(!window->btnClearGoods->isEnabled());
        window->close();
    }

    void visasFromTheWindow()
    {
        ScriptedDialogs dialogs;
        QPointer<TInvMain> window = TInvMain::Open(nullptr, -1, false);
        QTest::keyClicks(window->edPrjNum, "703");
        window->edName->setText(QStringLiteral("С визами"));
        QTest::keyClicks(window->edAmount1, "10");
        window->aVisaPlan->trigger();
        QTRY_VERIFY(!window);
        QCOMPARE(orders(m_session.dm()), DemoOrders + QStringLiteral(" 703:+-"));
        TInvList list;
        list.edDateFrom->setDate(QDate(2026, 12, 1));
        list.Refresh();
        QVERIFY(list.cdsPrjList->locate(QStringLiteral("PrjNum"), 703));
        const int id = int(list.cdsPrjList->fieldByName("id_Project")->asInteger());
        window = TInvMain::Open(&list, id, false);
        QVERIFY(!window->aVisaPlan->isEnabled());
        // The plan values stay once the plan has its visa.
        QVERIFY(window->cdsTime->fieldByName("ValPlan")->isReadOnly());
        window->aVisaFact->trigger();
        QTRY_VERIFY(!window);
        QCOMPARE(orders(m_session.dm()), DemoOrders + QStringLiteral(" 703:++"));
        // A closed list is not told.
        QPointer<TInvList> opener = new TInvList;
        window = TInvMain::Open(opener, id, false);
        delete opener;
        window->btnOk->click();
        QTRY_VERIFY(!window);
        QVariantList args{id, QVariant()};
        m_session.dm().connection().call(QStringLiteral("Inv_ProjectSetCheckDateFact"), args);
        list.Refresh();
        deleteOrder(list);
    }

    void actualVisaAsksForMissingPrices()
    {
        ScriptedDialogs dialogs;
        dialogs.answers = {QMessageBox::Yes};
        QPointer<TInvMain> window = TInvMain::Open(nullptr, 2, false);
        window->edAmount1->setText(QStringLiteral("20000"));
        // Order 502 plans 3 kg of ink at 1150: give one line a plan without a price.
        window->cdsInvWare->fieldByName("AmountPlan")->setReadOnly(false);
        window->cdsInvWare->fieldByName("PricePlan")->setReadOnly(false);
        window->cdsInvWare->first();
        window->cdsInvWare->edit();
        window->cdsInvWare->fieldByName("PricePlan")->setValue(0.0);
        window->cdsInvWare->post();
        window->aVisaFact->trigger();
        QCOMPARE(dialogs.texts(),
                 QStringList{"Не введена плановая цена. \nХотите исправить цену???"});
        QVERIFY(window);
        QCOMPARE(orders(m_session.dm()), DemoOrders);
        window->close();
    }

    void deletedOrderNotOpened()
    {
        ScriptedDialogs dialogs;
        QVERIFY(!TInvMain::Open(nullptr, 999, false));
        QCOMPARE(dialogs.texts(), QStringList{"Заказ не найден: он удален другим пользователем"});
    }

private:
    void deleteOrder(TInvList &list)
    {
        QVariantList args{int(list.cdsPrjList->fieldByName("id_Project")->asInteger())};
        m_session.dm().connection().call(QStringLiteral("Inv_ProjectDel"), args);
        QCOMPARE(orders(m_session.dm()), DemoOrders);
    }

    LoggedInSession m_session;
    QString m_python;
};

QTEST_MAIN(TestInvMain)

#include "tst_e2e_InvMain.moc"
