/*
 * An end-to-end Qt Test suite that drives the warehouse operation editor's goods lines against a
 * server started by the session fixture. initTestCase starts the session once and adds a goods
 * measure row through a SQLite connection named "demo", which a later test reuses. init builds a
 * fresh editor for each test function, with the source warehouse and representative picked through
 * scripted dialogs, and cleanup destroys both in reverse order. Each test queues dialog scripts
 * and message-box answers on ScriptedDialogs before the action that opens them. It then checks
 * line fields, grid footers, the texts of the messages shown, and what the server holds or has
 * saved.
 */
#include "OperFixture.h"
#include "OperLaunch.h"
#include "FormatTools.h"
#include "OperMesSelector.h"
#include "VeskApplication.h"
#include "fCurSelector.h"
#include "fExtDataValVesk.h"
#include "frOperVeskWare.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <functional>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QToolButton>

using namespace vesk;
using namespace vesk::test;

namespace {

// Valid only for a dialog that really is a TOperVeskDialog whose frame is a TfOperVeskWare,
// because neither static_cast checks the type.
TfOperVeskWare *wareFrame(QDialog &dialog)
{
    return static_cast<TfOperVeskWare *>(static_cast<TOperVeskDialog &>(dialog).frame());
}

// Answers the measure selector with one measure of the goods.
Script chooseMeasure(int measure)
{
    // Locating moves the selector's current record to the wanted measure. A measure the selector
    // does not list gives Rejected, so the caller sees a cancelled choice.
    return [measure](QDialog &dialog) {
        auto &selector = static_cast<TOperMesSelector &>(dialog);
        if (!selector.dataSet()->locate(QStringLiteral("id_Measure"), measure))
            return int(QDialog::Rejected);
        return int(QDialog::Accepted);
    };
}

// Reads the footer of one grid column, such as ColAmount or ColMeasure, after the queued events
// have run.
QString footer(TfOperVeskWare *frame, int column)
{
    QCoreApplication::processEvents(); // the footers follow once the edit is over
    return frame->grdWare()->footerText(column);
}

// Counts the paints of a widget: a footer that is not repainted shows an old sum.
class PaintCounter : public QObject
{
public:
    // The filter is removed automatically when the counter is destroyed, so a stack instance
    // covers only the scope it lives in.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false lets every paint through to the widget; the filter only counts.
        return false;
    }
};

// What the server holds of a goods item at a warehouse, in its base measure.
double held(int goods, int warehouse)
{
    // Scans the rows for the goods and returns TotalAmount from the first row of that warehouse.
    // It returns 0 when no row matches, for example when the goods were never at that warehouse.
    for (const QVariantMap &row :
         providerRows(QStringLiteral("dsPriceList_G"),
                      {{QStringLiteral("@id_Goods"), FieldType::Integer, goods}})) {
        if (row.value("ID_Warehouse").toInt() == warehouse)
            return row.value("TotalAmount").toDouble();
    }
    return 0;
}

} // namespace

// The goods lines of the warehouse editor against a real server: entering lines, measures and
// prices, sums, footers, and what a change of business or offsetting does to the lines.
class TestE2eOperWare : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A failure here stops the whole test case and shows the session's own failure text.
    void initTestCase()
    {
        QVERIFY2(m_session.start(), qPrintable(m_session.failure()));
        // A pack of 12 kg for the goods that has no further measure.
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("demo"));
        // The server's database URL, with its first seven characters dropped, serves as the SQLite
        // database name.
        db.setDatabaseName(m_session.server().database().url().mid(7));
        QVERIFY(db.open());
        QSqlQuery insert(db);
        // The factor is stored scaled, as 12 with four decimals, the same scale as the dig5 value
        // read back in unnamedExtraSlotsSurviveASave.
        QVERIFY(insert.exec(QStringLiteral(
            "INSERT INTO goods_measure (id_goods_measure, id_goods, id_measure, koef) "
            "VALUES (900, 6, 4, 120000)")));
    }

    // A new warehouse operation in the editor with the header chosen, for each case to work on.
    void init()
    {
        // Every commit lands in the grid's own open editor.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("does not belong to this view")));
        // Init gets -1 and an empty second argument; the test comment above calls the result a new
        // warehouse operation.
        m_dialog = std::make_unique<TWareOperVesk>();
        m_dialog->Init(-1, {});
        m_frame = static_cast<TfOperVeskWare *>(m_dialog->frame());
        m_frame->cbDirection->setCurrentIndex(1);
        // The scripts must be queued before each click below, because each click opens the picker
        // that the script answers.
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_dialogs->dialogScripts << pick(KindWarehouses, demo::North, demo::MainWarehouse);
        m_frame->btnSrc->click();
        m_dialogs->dialogScripts << pick(KindRepresentatives, demo::North, demo::Romashka);
        m_frame->btnRepr->click();
        // Confirms that both picks were consumed in order; the representative name comes from the
        // North business.
        QCOMPARE(m_frame->edRepr->text(), QStringLiteral("ООО \"Ромашка\""));
    }
    void cleanup()
    {
        // The dialog scripts go first, then the editor that m_frame points into.
        m_dialogs.reset();
        m_dialog.reset();
    }

    // recNo counts from 1, so after the first line is added it gives 1 and the cells typed are on
    // grid row 0. A failed QVERIFY in here marks the test failed but returns only from this
    // helper.
    void addLine(int goods, const QString &amount, const QString &price)
    {
        m_dialogs->dialogScripts << pick(KindGoods, demo::North, goods);
        m_frame->aAddWare->trigger();
        const int row = m_frame->cdsVeskWare()->recNo() - 1;
        QVERIFY(typeIntoCell(m_frame->grdWare(), row, TfOperVeskWare::ColAmount, amount));
        QVERIFY(typeIntoCell(m_frame->grdWare(), row, TfOperVeskWare::ColPrice, price));
    }
    // Reads the field on the dataset's current record, which after addLine is the line just added.
    QVariant lineValue(const char *field) const
    {
        return m_frame->cdsVeskWare()->fieldByName(QString::fromLatin1(field))->value();
    }

    // The footer is repainted with the new sums after every committed cell and every added
    // or removed line, not only when the operation is opened again.
    void footerFollowsEveryChange()
    {
        // The dialog has to be shown for paint events to reach the footer widget at all.
        showDialog();
        QWidget *footerLine = m_frame->grdWare()->findChild<QWidget *>(QStringLiteral("footer"));
        QVERIFY(footerLine);
        PaintCounter counter(footerLine);
        // Each step resets the count, makes one change and waits 20 ms for the repaint. It then
        // needs at least one paint as well as the expected texts.
        const auto step = [&](const std::function<void()> &change, const QString &amount,
                              const QString &sum) {
            counter.paints = 0;
            change();
            QTest::qWait(20);
            QVERIFY(counter.paints > 0);
            QCOMPARE(m_frame->grdWare()->footerText(TfOperVeskWare::ColAmount), amount);
            QCOMPARE(m_frame->grdWare()->footerText(TfOperVeskWare::ColSum), sum);
        };
        const auto money = [](double value) { return FormatFloat("#,##0.00", value); };
        // Traced: 4 × 10 gives 40. The quantity 5 gives 50. Adding 2 × 100 makes the quantity 7
        // and the sum 250. Removing the current second line after a Yes brings them back to 5 and
        // 50.
        step([&] { addLine(demo::OffsetPaper65, "4", "10"); }, "4", money(40));
        step([&] { typeIntoCell(m_frame->grdWare(), 0, TfOperVeskWare::ColAmount, "5"); },
             "5", money(50));
        step([&] { addLine(demo::OffsetPaper120, "2", "100"); }, "7", money(250));
        // The Yes answers the confirmation that RemoveGoods asks before it deletes the line.
        m_dialogs->answers << QMessageBox::Yes;
        step([&] { m_frame->RemoveGoods(); }, "5", money(50));
        // The sum that counts is bold: the line sums, or the offset sums while offsetting.
        const DataSetModel *model = m_frame->grdWare()->dataModel();
        QVERIFY(model->column(TfOperVeskWare::ColSum).footerBold);
        QVERIFY(!model->column(TfOperVeskWare::ColOffset).footerBold);
        // Ticking the offset switches which of the two footers is bold, checked straight after the
        // click.
        m_frame->cbOtherCurrency->setChecked(true);
        QVERIFY(!model->column(TfOperVeskWare::ColSum).footerBold);
        QVERIFY(model->column(TfOperVeskWare::ColOffset).footerBold);
    }

    // After "Добавить" the user types the quantity at once; the goods and the measure change
    // only through their "..." buttons, whatever key is pressed on them.
    void keysOnTheLines_data()
    {
        // A column of -1 means that the keys go to whatever widget has the focus straight after
        // "Добавить".
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("quantity of the new line") << -1 << "AmountOper" << QVariant(7.0);
        QTest::newRow("name") << int(TfOperVeskWare::ColName) << "WareName"
                              << QVariant(QStringLiteral("Бумага офсетная 65 г/м2"));
        QTest::newRow("measure") << int(TfOperVeskWare::ColMeasure) << "MeasureName"
                                 << QVariant(QStringLiteral("кг"));
    }
    void keysOnTheLines()
    {
        QFETCH(int, column);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        showDialog();
        m_dialogs->dialogScripts << pick(KindGoods, demo::North, demo::OffsetPaper65);
        m_frame->aAddWare->trigger();
        QWidget *target = QApplication::focusWidget();
        // Escape leaves the quantity editor, so the keys below fall on the grid cell and not on an
        // open editor.
        if (column >= 0) {
            // Leave the quantity, then type on the cell as a user does.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QCoreApplication::processEvents();
            m_frame->grdWare()->setCurrentIndex(m_frame->grdWare()->model()->index(0, column));
            target = m_frame->grdWare();
            // The grid itself must hold the focus, or the keys would not reach the chosen cell.
            QCOMPARE(QApplication::focusWidget(), target);
        }
        QVERIFY(target);
        // For the name and measure rows the expected values are still the picked goods and "кг",
        // so the "7" must not alter them.
        QTest::keyClicks(target, "7");
        // Return goes to the focused widget, which may be an editor the keys opened.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        // Both sides are compared as strings, so the quantity 7.0 and the field's 7 both read as
        // "7".
        QCOMPARE(lineValue(qPrintable(field)).toString(), expected.toString());
    }

    // An outgoing operation that takes more than the warehouse holds is saved only when the
    // user says so; what it names is what the server holds and what will be left.
    void shortageAskedBeforeSave_data()
    {
        // A negative extra makes the amount 1, so the within-stock row assumes that the server
        // holds more than 1 kg.
        QTest::addColumn<double>("extra"); // over what is held; negative: 1 kg, well within it
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("saved");
        QTest::newRow("within the stock") << -1.0 << false << true;
        QTest::newRow("more than held, refused") << 5.0 << false << false;
        QTest::newRow("more than held, kept") << 5.0 << true << true;
    }
    void shortageAskedBeforeSave()
    {
        QFETCH(double, extra);
        QFETCH(bool, answer);
        QFETCH(bool, saved);
        // The stock is read before the operation so that the expected message and the server's
        // stock after the save can be worked out.
        const double stock = held(demo::OffsetPaper120, demo::MainWarehouse);
        // For example, with 40 kg held and an extra of 5, the line takes 45 kg and the message
        // says 40 held and -5 left.
        const double amount = extra > 0 ? stock + extra : 1.0;
        // A currency is set because a priced line cannot be saved without one, as
        // currencyNeededOnlyForPricedLines shows.
        m_frame->curOper->SetCurrency(demo::Rouble);
        addLine(demo::OffsetPaper120, FormatFloat(QString(), amount), "10");
        m_dialogs->messages.clear();
        m_dialogs->answers << (answer ? QMessageBox::Yes : QMessageBox::No);
        m_dialog->okButton()->click();
        const QString text =
            QStringLiteral("Остаток товара \"Бумага офсетная 120 г/м2\" на складе \"Главный "
                           "склад\" станет отрицательным: на складе %1 кг, после операции "
                           "останется %2 кг.\nСохранить?")
                .arg(FormatFloat("#,##0.####", stock), FormatFloat("#,##0.####", stock - amount));
        // Within the stock, no message may be shown at all, so the joined texts must be empty.
        QCOMPARE(m_dialogs->texts().join('|'), extra > 0 ? text : QString());
        QCOMPARE(m_dialog->result() == QDialog::Accepted, saved);
        // The server's stock drops by the amount only when the operation was saved; a refusal
        // leaves it as it was.
        QCOMPARE(held(demo::OffsetPaper120, demo::MainWarehouse),
                 saved ? stock - amount : stock);
        if (!saved)
            return;
        // Opened again, the operation's own quantity counts as held: taking all that was
        // there, or leaving the lines alone, asks nothing.
        int id = m_frame->CurrentId();
        // The script runs inside EditWareOperation below, while this function's locals it captures
        // by reference still exist.
        m_dialogs->dialogScripts << [&](QDialog &dialog) {
            TfOperVeskWare *frame = wareFrame(dialog);
            // With 40 held and 45 saved, the server holds -5, and the operation's own 45 brings
            // that back to 40, so keeping 45 is no shortage. In the other case 1 was saved and 39
            // is held, and 39 plus 1 gives exactly the 40 typed.
            if (extra > 0)
                frame->edContract->setText(QStringLiteral("Договор 7"));
            else
                typeIntoCell(frame->grdWare(), 0, TfOperVeskWare::ColAmount,
                             FormatFloat(QString(), stock));
            static_cast<TOperVeskDialog &>(dialog).okButton()->click();
            return dialog.result();
        };
        m_dialogs->messages.clear();
        // Assignment replaces any answers left over, so only the change-list question is answered.
        m_dialogs->answers = {QMessageBox::Yes}; // the change list
        QVERIFY2(EditWareOperation(id, false, false, false, false, false),
                 qPrintable(m_dialogs->texts().join('|')));
        // Any message may appear except the negative-stock one.
        for (const auto &message : std::as_const(m_dialogs->messages))
            QVERIFY2(message.caption != QStringLiteral("Отрицательный остаток"),
                     qPrintable(message.text));
    }

    // Values stored in slots the business does not name are in no editor; a save that did
    // not touch them keeps them.
    void unnamedExtraSlotsSurviveASave()
    {
        // The connection opened in initTestCase is reused by its name.
        auto db = QSqlDatabase::database(QStringLiteral("demo"));
        QSqlQuery query(db);
        // Deleting first leaves exactly one extra-data row for operation 7, the one inserted next.
        QVERIFY(query.exec(QStringLiteral("DELETE FROM oper_ext_data WHERE id_vesk_oper = 7")));
        QVERIFY(query.exec(QStringLiteral(
            "INSERT INTO oper_ext_data (id_oper_ext_data, id_vesk_oper, dig5, str15, str1) "
            "VALUES (900, 7, 50000, 'хранится', 'Проект А')")));
        // Changing only the contract makes the save touch the header and leave the extra values
        // alone.
        m_dialogs->dialogScripts << [](QDialog &dialog) {
            wareFrame(dialog)->edContract->setText(QStringLiteral("Договор 8"));
            static_cast<TOperVeskDialog &>(dialog).okButton()->click();
            return dialog.result();
        };
        m_dialogs->answers = {QMessageBox::Yes}; // the change list
        int id = demo::OpenWare;
        QVERIFY2(EditWareOperation(id, false, false, false, false, false),
                 qPrintable(m_dialogs->texts().join('|')));
        QVERIFY(query.exec(QStringLiteral(
            "SELECT dig5, str15, str1 FROM oper_ext_data WHERE id_vesk_oper = 7")));
        QVERIFY(query.next());
        // This slot is one the business does not name, so the save must write it back unchanged.
        QCOMPARE(query.value(0).toLongLong(), 50000); // 5, four decimals
        QCOMPARE(query.value(1).toString(), QStringLiteral("хранится"));
        QCOMPARE(query.value(2).toString(), QStringLiteral("Проект А")); // named: as sent
    }

    void measureChange_data()
    {
        QTest::addColumn<int>("goods");
        QTest::addColumn<QVariant>("oldFactor"); // as the line holds it before the change
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("factor");
        // Traced: the price is multiplied by the new factor over the old one, so 10 × 12 / 1 gives
        // 120 and 10 × 25 / 1 gives 250. Answering No keeps 10.
        QTest::newRow("pack of 12, recomputed") << demo::OffsetPaper120 << QVariant(1.0) << true
                                                << true << 120.0 << 12.0;
        QTest::newRow("pack of 12, kept") << demo::OffsetPaper120 << QVariant(1.0) << false
                                          << true << 10.0 << 12.0;
        QTest::newRow("pack of 25, recomputed") << demo::OffsetPaper65 << QVariant(1.0) << true
                                                << true << 250.0 << 25.0;
        // Without a usable old factor, null or 0, no question is asked and the price stays 10,
        // while the factor still becomes 12.
        QTest::newRow("old factor unknown") << demo::OffsetPaper120 << QVariant() << true
                                            << false << 10.0 << 12.0;
        QTest::newRow("old factor 0") << demo::OffsetPaper120 << QVariant(0.0) << true << false
                                      << 10.0 << 12.0;
    }
    void measureChange()
    {
        QFETCH(int, goods);
        QFETCH(QVariant, oldFactor);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(double, price);
        QFETCH(double, factor);
        // A new line starts with factor 1, which the next check confirms before the old factor is
        // overwritten.
        addLine(goods, QStringLiteral("3"), QStringLiteral("10"));
        QCOMPARE(lineValue("RealKoef").toDouble(), 1.0);
        ClientDataSet *lines = m_frame->cdsVeskWare();
        // The old factor is written through edit and post so that ChangeMeasure finds it on the
        // posted record.
        lines->edit();
        lines->fieldByName(QStringLiteral("RealKoef"))->setValue(oldFactor);
        lines->post();
        m_dialogs->messages.clear();
        m_dialogs->dialogScripts << chooseMeasure(demo::Pack);
        m_dialogs->answers << (answer ? QMessageBox::Yes : QMessageBox::No);
        m_frame->ChangeMeasure();
        // The measure selector must have been the last dialog run, so the script really chose the
        // measure.
        QCOMPARE(m_dialogs->dialogsRun.last(), QStringLiteral("OperMesSelector"));
        QCOMPARE(m_dialogs->messages.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(m_dialogs->messages[0].caption, QStringLiteral("Изменена единица измерения"));
            QCOMPARE(m_dialogs->messages[0].text,
                     QStringLiteral("Вы изменили единицу измерения. Пересчитать \"Цену за "
                                    "единицу\"?"));
        }
        QCOMPARE(lineValue("PriceOper").toDouble(), price);
        // Changing the measure never alters the quantity, whatever the answer.
        QCOMPARE(lineValue("AmountOper").toDouble(), 3.0);
        QCOMPARE(lineValue("RealKoef").toDouble(), factor);
        QCOMPARE(lineValue("MeasureName").toString(), QStringLiteral("уп"));
    }

    // Line sums, the total and the footers as lines are entered.
    void sumsAndFooters()
    {
        // With quantity 0 the line sum is expected to equal the price, 150, and not 0 × 150.
        addLine(demo::OffsetPaper65, QStringLiteral("0"), QStringLiteral("150"));
        QCOMPARE(lineValue("SummOper2").toDouble(), 150.0);
        addLine(demo::OffsetPaper120, QStringLiteral("3"), QStringLiteral("10"));
        // Traced: 150 from the first line plus 3 × 10 from the second gives 180.
        QCOMPARE(m_frame->TotalSumm(), 180.0);
        QVERIFY(m_frame->SameMeasure());
        QCOMPARE(footer(m_frame, TfOperVeskWare::ColMeasure), QStringLiteral("кг"));
        // Both lines are in kg, so the footer adds their quantities: 0 + 3.
        QCOMPARE(footer(m_frame, TfOperVeskWare::ColAmount), QStringLiteral("3"));

        // The goods sum of the line of 3: the price becomes the sum over the quantity.
        m_dialogs->dialogScripts << [](QDialog &dialog) {
            auto *edit = dialog.findChild<QLineEdit *>();
            edit->setText(QStringLiteral("100"));
            return int(QDialog::Accepted);
        };
        // Works on the current line, the line of 3 just added; the script answers the dialog's
        // input field.
        m_frame->EnterGoodsSum();
        // 100 over 3 gives about 33.33; the line sum reads back as exactly 100.00.
        QCOMPARE(lineValue("PriceOper").toDouble(), 100.0 / 3);
        QCOMPARE(m_frame->grdWare()->model()->index(1, TfOperVeskWare::ColSum).data().toString(),
                 FormatFloat(QStringLiteral("#,##0.00"), 100.0));
        // The new total is 150 + 100.
        QCOMPARE(m_frame->TotalSumm(), 250.0);

        // Lines in different measures: no quantity or measure in the footer.
        m_dialogs->dialogScripts << chooseMeasure(demo::Pack);
        // No keeps the price; only the measure of the current line changes to the pack, so the
        // lines now differ in measure.
        m_dialogs->answers << QMessageBox::No;
        m_frame->ChangeMeasure();
        QVERIFY(!m_frame->SameMeasure());
        QCOMPARE(footer(m_frame, TfOperVeskWare::ColMeasure), QString());
        QCOMPARE(footer(m_frame, TfOperVeskWare::ColAmount), QString());
    }

    void goodsSumNotANumberChangesNothing()
    {
        addLine(demo::OffsetPaper65, QStringLiteral("2"), QStringLiteral("10"));
        m_dialogs->dialogScripts << [](QDialog &dialog) {
            dialog.findChild<QLineEdit *>()->setText(QStringLiteral("сто"));
            return int(QDialog::Accepted);
        };
        // A sum that is not a number is expected to make the call fail, and the price stays at 10.
        QVERIFY(!runGuarded([this] { m_frame->EnterGoodsSum(); }));
        QCOMPARE(lineValue("PriceOper").toDouble(), 10.0);
    }

    void duplicateGoodsAsked_data()
    {
        QTest::addColumn<bool>("again");
        QTest::addColumn<int>("lines");
        QTest::newRow("not again") << false << 1;
        QTest::newRow("again") << true << 2;
    }
    void duplicateGoodsAsked()
    {
        QFETCH(bool, again);
        QFETCH(int, lines);
        addLine(demo::OffsetPaper65, QStringLiteral("2"), QStringLiteral("10"));
        m_dialogs->messages.clear();
        m_dialogs->dialogScripts << pick(KindGoods, demo::North, demo::OffsetPaper65);
        // Yes adds the goods a second time; No keeps the single line.
        m_dialogs->answers << (again ? QMessageBox::Yes : QMessageBox::No);
        m_frame->aAddWare->trigger();
        QCOMPARE(m_dialogs->messages.size(), 1);
        QCOMPARE(m_dialogs->messages[0].caption, QStringLiteral("Этот товар уже выбран"));
        QCOMPARE(m_frame->cdsVeskWare()->recordCount(), lines);
        // In both cases the focus ends in the quantity column.
        QCOMPARE(m_frame->grdWare()->currentIndex().column(), int(TfOperVeskWare::ColAmount));
    }

    void currencyNeededOnlyForPricedLines_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QStringList>("messages");
        // Zero-priced lines need no currency, so the save succeeds and stores no operation
        // currency.
        QTest::newRow("zero-priced, no currency") << "0" << QStringList{};
        QTest::newRow("priced, no currency") << "5" << QStringList{"Не выбрана валюта расчета"};
    }
    void currencyNeededOnlyForPricedLines()
    {
        QFETCH(QString, price);
        QFETCH(QStringList, messages);
        addLine(demo::OffsetPaper65, QStringLiteral("2"), price);
        m_dialogs->messages.clear();
        m_dialog->okButton()->click();
        QCOMPARE(m_dialogs->texts(), messages);
        // The editor closes as accepted only when no message was shown.
        QCOMPARE(m_dialog->result() == QDialog::Accepted, messages.isEmpty());
        if (messages.isEmpty()) {
            const QVariantMap saved = savedOperation(m_frame->CurrentId());
            QVERIFY(isNullValue(saved.value("Id_CurrencyOper")));
            QCOMPARE(savedLines(m_frame->CurrentId()).size(), 1);
        }
    }

    // Offset sums of lines entered while offsetting are dropped once it is unticked.
    void untickedOffsetClearsLineSums()
    {
        m_frame->cbOtherCurrency->setChecked(true);
        m_frame->curOper->SetCurrency(demo::Rouble);
        m_frame->curSys->SetCurrency(demo::Dollar);
        addLine(demo::OffsetPaper65, QStringLiteral("2"), QStringLiteral("10"));
        // The offset is typed with a decimal comma and must read back as 0.2.
        QVERIFY(typeIntoCell(m_frame->grdWare(), 0, TfOperVeskWare::ColOffset,
                             QStringLiteral("0,2")));
        QCOMPARE(lineValue("SummSys").toDouble(), 0.2);
        // Unticking comes after the offset sum was entered, so the save must drop both that sum
        // and the system currency.
        m_frame->cbOtherCurrency->setChecked(false);
        m_dialog->okButton()->click();
        QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
        const QVariantMap saved = savedOperation(m_frame->CurrentId());
        QVERIFY(isNullValue(saved.value("Id_CurrencySys")));
        const QList<QVariantMap> lines = savedLines(m_frame->CurrentId());
        QCOMPARE(lines.size(), 1);
        QVERIFY(isNullValue(lines[0].value("SummSys")));
    }

    // Moving an existing operation to another business: its lines are deleted through the
    // dataset, so that the save deletes them, and the distributions and extra values of the
    // old business go.
    void otherBusinessDropsLinesAndDistributions()
    {
        // A local ScriptedDialogs answers the dialogs of this test.
        ScriptedDialogs dialogs;
        // The -1 starting values make the checks fail if the script never ran.
        int linesLeft = -1;
        int deletionsPending = -1;
        QVariant formal;
        QStringList extraNames;
        dialogs.dialogScripts << [&](QDialog &dialog) {
            TfOperVeskWare *frame = wareFrame(dialog);
            // The number of lines loaded from the operation, before the business changes.
            const int loaded = frame->cdsVeskWare()->recordCount();
            // Prepending puts this pick ahead of any other queued script, so the warehouse picker
            // opened by the next click gets it.
            dialogs.dialogScripts.prepend(pick(KindWarehouses, demo::East, demo::AlmatyWarehouse));
            frame->btnSrc->click();
            linesLeft = frame->cdsVeskWare()->recordCount();
            // Zero here means changeCount equals the lines loaded, one logged change per line.
            deletionsPending = frame->cdsVeskWare()->changeCount() - loaded;
            formal = frame->cdsVeskProp()->fieldByName(QStringLiteral("id_FormalDistrib"))->value();
            ClientDataSet *extra = frame->fExtDataVal1->cdsExtData();
            for (extra->first(); !extra->eof(); extra->next())
                extraNames << extra->fieldByName(QStringLiteral("ParName"))->asString();
            dialogs.dialogScripts.prepend(pick(KindRepresentatives, demo::East, demo::Altyn));
            frame->btnRepr->click();
            frame->curOper->SetCurrency(2);
            dialogs.dialogScripts.prepend(pick(KindGoods, demo::East, 21));
            frame->aAddWare->trigger();
            typeIntoCell(frame->grdWare(), 0, TfOperVeskWare::ColAmount, QStringLiteral("1"));
            typeIntoCell(frame->grdWare(), 0, TfOperVeskWare::ColPrice, QStringLiteral("850"));
            static_cast<TOperVeskDialog &>(dialog).okButton()->click();
            // When the save was not accepted, the dialog is closed as rejected, so
            // EditWareOperation returns and the checks below can report why.
            if (dialog.result() != QDialog::Accepted)
                static_cast<TOperVeskDialog &>(dialog).done(QDialog::Rejected);
            return dialog.result();
        };
        // Answers the change-list question, whose text is checked below.
        dialogs.answers << QMessageBox::Yes; // the change list
        int id = demo::OpenWare;
        const bool saved = EditWareOperation(id, false, false, false, false, false);
        QCOMPARE(linesLeft, 0);
        QCOMPARE(deletionsPending, 0); // every loaded line is now a logged deletion
        QVERIFY(isNullValue(formal));
        QCOMPARE(extraNames, (QStringList{"Статья бюджета", "Филиал"}));
        QVERIFY(dialogs.texts().value(0).contains(QStringLiteral("изменен список товаров")));
        QVERIFY2(saved, qPrintable(dialogs.texts().join('|')));
        // The same operation record was updated, not a new one created.
        QCOMPARE(id, demo::OpenWare);
        const QVariantMap record = savedOperation(id);
        QCOMPARE(record.value("id_business").toInt(), demo::East);
        QVERIFY(isNullValue(record.value("id_FormalDistrib")));
        const QList<QVariantMap> lines = savedLines(id);
        QCOMPARE(lines.size(), 1);
        // Only the line added after the move is saved; goods 21 were picked under the East
        // business.
        QCOMPARE(lines[0].value("id_Goods").toInt(), 21);
    }

private:
    // The dialog as the user has it: shown, active, the keyboard in it.
    void showDialog()
    {
        // Showing alone is not enough: the window is also made active and waited on, so key clicks
        // reach it.
        m_dialog->show();
        QApplication::setActiveWindow(m_dialog.get());
        QVERIFY(QTest::qWaitForWindowActive(m_dialog.get()));
    }

    // Started once in initTestCase and kept for every test function.
    LoggedInSession m_session;
    std::unique_ptr<TWareOperVesk> m_dialog;
    // Points into m_dialog and is valid from init until cleanup resets the dialog.
    TfOperVeskWare *m_frame = nullptr;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestE2eOperWare)
#include "tst_e2e_OperWare.moc"
