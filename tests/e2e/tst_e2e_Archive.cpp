/*
 * Drives one business's archive frame against a real server holding the demo data, logged in once
 * for the whole run by initTestCase. Before each test function, init builds a fresh TfArcVesk over
 * the demo year of business North, and cleanup destroys it. Menu states and column layouts saved
 * by one frame are therefore read back by the next. Helpers in the anonymous namespace read the
 * frame's list dataset row by row, call server methods through DM's connection, query maintained
 * balances and write the report files the import reads. A ScriptedDialogs object answers message
 * boxes and dialogs and records their texts, captions and names for comparison. Server changes
 * made by one test, such as deletes, visas and marks, stay for the tests after it.
 */
#include "ArcProp.h"
#include "ArcVesk.h"
#include "BsnSelector.h"
#include "ClientDataSet.h"
#include "OperVeskDialog.h"
#include "EhGridFilter.h"
#include "FormatTools.h"
#include "ServerConnection.h"
#include "ShellFixture.h"
#include "VeskGridEh.h"
#include "frArcVesk.h"
#include "frOperVeskEmpty.h"
#include "fBsnSelector.h"
#include "uDM.h"
#include "uMainForm.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QClipboard>
#include <QStandardPaths>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace vesk;
using namespace vesk::test;

namespace {

// Passed to SetBusiness and located in the business selector's dataset by the main-window tests.
constexpr int North = 1; // the demo business the cases work in
// The demo's hand-written operations; the generated history around them is left out of the
// comparisons.
constexpr int HandWritten = 22;

// The hand-written operations of the list, each once, in the order shown.
QString operationsShown(ClientDataSet &list)
{
    // Walks the rows in the dataset's current order and keeps each id at its first appearance,
    // because an operation has one row per line. For example, rows with ids 1,1,2,30,19,19 give
    // "1,2,19", since 30 is above HandWritten.
    QStringList ids;
    const Field *id = list.fieldByName(QStringLiteral("id_Vesk_Oper"));
    for (int row = 0; row < list.recordCount(); ++row) {
        const int value = list.valueAt(row, id->index()).toInt();
        // Ids are compared as strings in the list, so the value is converted once for the test and
        // once for storing.
        if (value <= HandWritten && !ids.contains(QString::number(value)))
            ids << QString::number(value);
    }
    // Gives an empty string when no row qualifies, which is what the "percent is a character" case
    // expects.
    return ids.join(u',');
}

// The values of a field in every row of one operation, the filter aside.
QStringList valuesOf(ClientDataSet &list, int operation, const QString &field)
{
    // Gives one string per line of the operation, in row order. The visa checks compare it with
    // QStringList(4, ...) because operation 4 has four lines.
    QStringList values;
    const Field *id = list.fieldByName(QStringLiteral("id_Vesk_Oper"));
    const Field *f = list.fieldByName(field);
    for (int row = 0; row < list.recordCount(); ++row) {
        if (list.valueAt(row, id->index()).toInt() == operation)
            values << list.valueAt(row, f->index()).toString();
    }
    return values;
}

// Runs a server method directly on the global data module's connection, so the open frame does not
// see the change until it reloads.
QVariant call(const QString &method, QVariantList args)
{
    return DM->connection().call(method, args);
}

// The amount of a goods item held in a warehouse, from the maintained balances.
double heldAmount(int goods, int warehouse)
{
    // Opens the price-list provider for one goods item and finds the row of the warehouse. A
    // warehouse with no row reads as 0, so stock that is absent and stock that is empty compare
    // alike.
    ClientDataSet remainders;
    remainders.setConnection(&DM->connection());
    remainders.setProviderName(QStringLiteral("dsPriceList_G"));
    remainders.addParam(QStringLiteral("@RETURN_VALUE"), FieldType::Integer);
    remainders.addParam(QStringLiteral("@id_Goods"), FieldType::Integer, goods);
    remainders.open();
    if (!remainders.locate(QStringLiteral("ID_Warehouse"), warehouse))
        return 0;
    return VariantToFloat(remainders.fieldByName(QStringLiteral("TotalAmount"))->value());
}

// A report file of the accounting system with the given fields and rows.
QString writeReport(const QTemporaryDir &dir, const QString &name, const QList<FieldDef> &fields,
                   const QList<QVariantList> &rows)
{
    // Builds an in-memory dataset from the field definitions and then appends each row by field
    // position. A QVariant() value leaves that field null, which is how the "row without an
    // accounting id" case is made.
    ClientDataSet report;
    for (const FieldDef &field : fields)
        report.addField(field);
    report.createDataSet();
    for (const QVariantList &row : rows) {
        report.append();
        for (int i = 0; i < row.size(); ++i)
            report.field(i)->setValue(row[i]);
        report.post();
    }
    // The returned path is what the scripted open-file dialog hands to the import command.
    const QString path = dir.filePath(name);
    report.saveToFile(path);
    return path;
}

} // namespace

// The archive of a business against a real server with the demo data.
class TestE2eArchive : public QObject
{
    Q_OBJECT

    LoggedInSession m_session;
    // Kept behind a pointer so that a test can destroy the frame and build a new one, making it
    // save its settings and read them back.
    std::unique_ptr<TfArcVesk> m_frame;

    // An archive frame over the whole demo year of the business.
    void openFrame()
    {
        // The period covers the whole demo year, so the hand-written operations and the history
        // around them are all in range.
        m_frame = std::make_unique<TfArcVesk>();
        m_frame->dtFrom->setDate(QDate(2026, 1, 1));
        m_frame->dtTo->setDate(QDate(2026, 12, 31));
        m_frame->SetBusiness(North);
        // Showing the frame at a fixed size lays the grid out, so header section positions and
        // cell rectangles used by the mouse clicks are real.
        m_frame->resize(1200, 600);
        m_frame->show();
    }
    // Looks up the action by object name among the frame's children. Callers dereference the
    // result directly.
    QAction *item(const char *name) const
    {
        return m_frame->findChild<QAction *>(QString::fromLatin1(name));
    }
    // Moves the list's cursor to the first row of the operation. It returns false when no row of
    // that operation is in the list.
    bool locate(int operation)
    {
        return m_frame->cdsVeskList->locate(QStringLiteral("id_Vesk_Oper"), operation);
    }
    // Reads the field of the record the cursor stands on.
    QVariant current(const QString &field) const
    {
        return m_frame->cdsVeskList->fieldByName(field)->value();
    }
    int currentId() const { return current(QStringLiteral("id_Vesk_Oper")).toInt(); }
    // Gives the centre of a cell in viewport coordinates, which is what a mouse click on the
    // grid's viewport needs.
    QPoint cell(int row, int column) const
    {
        return m_frame->RxDBGrid1->visualRect(m_frame->RxDBGrid1->model()->index(row, column))
            .center();
    }

private Q_SLOTS:
    // One login serves every test; if it fails, the texts of the boxes shown during start-up
    // become the failure message.
    void initTestCase() { QVERIFY2(m_session.start(), qPrintable(m_session.failure())); }
    void init() { openFrame(); }
    void cleanup() { m_frame.reset(); }

    // Kinds, visas and the grid filter together: whichever is changed last, all three hold.
    // The footer is yellow and bold; the import is there whatever the list shows.
    void footerAndCommands()
    {
        // The footer look and the import command are checked on a freshly opened frame, before any
        // filter has been touched.
        QCOMPARE(m_frame->RxDBGrid1->footerColor(), QColor(Qt::yellow));
        QVERIFY(m_frame->RxDBGrid1->footerBold());
        QVERIFY(item("aImport")->isEnabled());
        // Offsetting needs its right in the corrections as in the creation.
        QCOMPARE(item("aNewCorOffset")->isVisible(), item("aNewZac")->isVisible());
    }

    // Each row can type a goods text into the grid filter, uncheck operation-kind items, pick one
    // visa item, and then expect the hand-written operations shown and whether each tool button
    // turns red. For example, unchecking miRez and picking miNonViza leaves 4,5,6,7,20,9, and both
    // buttons are red because both restrict the list.
    void filters_data()
    {
        QTest::addColumn<QString>("gridText");
        QTest::addColumn<QStringList>("unchecked");
        QTest::addColumn<QString>("visa");
        QTest::addColumn<QString>("operations");
        QTest::addColumn<bool>("kindsRed");
        QTest::addColumn<bool>("visaRed");

        QTest::newRow("everything") << "" << QStringList{} << "miAll"
                                    << "1,2,19,3,4,5,6,7,20,8,9,10" << false << false;
        QTest::newRow("no reservations, not visaed")
            << "" << QStringList{"miRez"} << "miNonViza" << "4,5,6,7,20,9" << true << true;
        QTest::newRow("visaed keeps reservations")
            << "" << QStringList{} << "miViza" << "1,2,19,3,8,10" << false << true;
        QTest::newRow("financial and offset")
            << "" << QStringList{"miWH", "miEmpty", "miRez"} << "miAll" << "19,20" << true
            << false;
        QTest::newRow("goods text with kinds and visa")
            << "bLaCk" << QStringList{"miFin", "miOffer", "miEmpty", "miRez"} << "miNonViza"
            << "5" << true << true;
        // The text "50%" is matched literally: no hand-written line contains it, so the operations
        // string is empty.
        QTest::newRow("percent is a character") << "50%" << QStringList{} << "miAll" << ""
                                                << false << false;
    }
    void filters()
    {
        QFETCH(QString, gridText);
        QFETCH(QStringList, unchecked);
        QFETCH(QString, visa);
        QFETCH(QString, operations);
        QFETCH(bool, kindsRed);
        QFETCH(bool, visaRed);
        // The tester checks the grid model's signals and structure throughout every filter change
        // that follows.
        QAbstractItemModelTester tester(m_frame->RxDBGrid1->model());
        // An empty text leaves the grid filter untouched.
        if (!gridText.isEmpty()) {
            m_frame->gridFilter->SetField(QStringLiteral("WareName"));
            QWidget *editor = m_frame->gridFilter->editor();
            QTest::keyClicks(editor, gridText);
            QTest::keyClick(editor, Qt::Key_Return);
        }
        // Triggering a checkable item flips it, so this assumes every kind starts checked, which
        // the end of this function restores.
        for (const QString &name : unchecked)
            item(name.toLatin1())->trigger();
        item(visa.toLatin1())->trigger();
        QCOMPARE(operationsShown(*m_frame->cdsVeskList), operations);
        // A restricting filter colours its tool button's text red.
        const auto red = [](QToolButton *button) {
            return button->palette().color(QPalette::ButtonText) == QColor(Qt::red);
        };
        QCOMPARE(red(m_frame->btnOperKinds), kindsRed);
        QCOMPARE(red(m_frame->btnViza), visaRed);
        // The first status panel counts the rows left by all three filters together.
        QCOMPARE(m_frame->statusPanels[0]->text(),
                 QStringLiteral("Всего записей: %1").arg(m_frame->cdsVeskList->recordCount()));
        // The menus come back as they were left.
        m_frame.reset();
        // The new frame reads back the menu states saved when the old one was destroyed.
        openFrame();
        QCOMPARE(item(visa.toLatin1())->isChecked(), true);
        for (const QString &name : unchecked)
            QVERIFY(!item(name.toLatin1())->isChecked());
        // Checks the kinds again and picks miAll, so the saved state does not carry into the next
        // data row or test.
        for (const QString &name : unchecked)
            item(name.toLatin1())->trigger();
        item("miAll")->trigger();
    }

    // A title click sorts and keeps the operation; a rectangle sums its numbers and copies.
    void sortSumAndCopy()
    {
        // Sorting, summing a selection and copying a rectangle on one grid.
        VeskGridEh *grid = m_frame->RxDBGrid1;
        // Limits the list to hand-written operations so the generated history does not change the
        // footer sum or the row order.
        m_frame->gridFilter->setDefFilter(QStringLiteral("id_Vesk_Oper<=%1").arg(HandWritten));
        // The cursor is placed on 7 before sorting, so the check after the click shows that the
        // sort kept the current operation.
        QVERIFY(locate(7));
        QHeaderView *titles = grid->horizontalHeader();
        const int summ = grid->dataModel()->columnOfField(QStringLiteral("SummOper"));
        // The click lands 5 pixels into the SummOper title and 4 pixels above the header's bottom
        // edge.
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                          QPoint(titles->sectionViewportPosition(summ) + 5, titles->height() - 4));
        QCOMPARE(m_frame->cdsVeskList->fieldByName(QStringLiteral("id_Vesk_Oper"))->asString(),
                 QStringLiteral("7"));
        // After the sort, the first row's raw amount is 3600.
        QCOMPARE(grid->model()->index(0, summ).data(DataSetModel::RawValueRole).toDouble(),
                 3600.0);
        // The footer sums the column with thousands separators and two decimals.
        QCOMPARE(grid->footerText(summ), QStringLiteral("1,217,240.00"));

        // A click on the first column's title changes the sort again before the index is dropped.
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                          QPoint(titles->sectionViewportPosition(0) + 3, titles->height() - 4));
        // Back to the order of dates: the first two lines of the first operation.
        const int date = grid->dataModel()->columnOfField(QStringLiteral("DateLocal"));
        // Dropping the index definitions and the index name returns the rows to the order the
        // dataset holds them in.
        m_frame->cdsVeskList->clearIndexDefs();
        m_frame->cdsVeskList->setIndexName(QString());
        grid->setColumnHidden(date + 1, true); // "Корр." out of the rectangle
        const int amount = grid->dataModel()->columnOfField(QStringLiteral("AmountOper"));
        // A click followed by a shift-click selects the rectangle from the date of row 0 to the
        // amount of row 1. Only its numbers are summed: 500 + 20 gives 520, and the dates and
        // names do not count.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(0, date));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, cell(1, amount));
        QCOMPARE(m_frame->statusPanels[2]->text(), QStringLiteral("Сумма: 520"));
        // The copy separates cells with tabs and rows with CRLF, with no break after the last row,
        // and leaves the hidden column out.
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("02.11.2026 10:00:00\tБумага мелованная 115 г/м2\t500\r\n"
                                "02.11.2026 10:00:00\tБумага мелованная 150 г/м2\t20"));
        // A row picked at the row indicator gives nothing to sum.
        QHeaderView *rows = grid->verticalHeader();
        // The click at x = 6 in the vertical header, at the middle of row 2, selects a whole row,
        // and this clears the sum panel.
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                          QPoint(6, rows->sectionViewportPosition(2) + rows->sectionSize(2) / 2));
        QCOMPARE(m_frame->statusPanels[2]->text(), QString());
    }

    // A visa set shows on every line of the operation and forbids its delete; removing it
    // clears every line at once, also those the visa filter then hides.
    void setAndRemoveVisa()
    {
        // Answers in the queue are consumed by the confirmation boxes in the order they appear.
        ScriptedDialogs dialogs;
        QVERIFY(locate(4));
        QVERIFY(m_frame->aSetViza->isEnabled());
        // The Yes answer has to be queued before the trigger because the confirmation box opens
        // inside it.
        dialogs.answers << QMessageBox::Yes;
        m_frame->aSetViza->trigger();
        QCOMPARE(dialogs.messages.first().caption, QStringLiteral("Подтвердите визирование"));
        // Every line of operation 4 carries the visa, not only the line the cursor was on.
        QCOMPARE(valuesOf(*m_frame->cdsVeskList, 4, QStringLiteral("HasViza")),
                 QStringList(4, QStringLiteral("true")));
        QCOMPARE(m_frame->cdsVeskList->fieldByName(QStringLiteral("id_Vesk_Oper"))->asString(),
                 QStringLiteral("4"));
        // A visaed operation can be neither deleted nor visaed again; only removing the visa is
        // offered.
        QVERIFY(!m_frame->aDelete->isEnabled());
        QVERIFY(!m_frame->aSetViza->isEnabled());
        QVERIFY(m_frame->aUnSetViza->isEnabled());

        // With the visaed-only filter on, operation 4 is now listed, so it can be located and its
        // visa removed.
        item("miViza")->trigger();
        QVERIFY(locate(4));
        dialogs.answers << QMessageBox::Yes;
        m_frame->aUnSetViza->trigger();
        QCOMPARE(dialogs.messages.last().caption, QStringLiteral("Подтвердите снятие визирования"));
        // Once the visa is removed, operation 4 leaves the visaed list, which falls back to the
        // same ids as the "visaed keeps reservations" case.
        QCOMPARE(operationsShown(*m_frame->cdsVeskList), QStringLiteral("1,2,19,3,8,10"));
        item("miAll")->trigger();
        QCOMPARE(valuesOf(*m_frame->cdsVeskList, 4, QStringLiteral("CheckDate")),
                 QStringList(4, QString()));
        // The server agrees after a reload.
        m_frame->Refresh(4);
        QCOMPARE(valuesOf(*m_frame->cdsVeskList, 4, QStringLiteral("HasViza")),
                 QStringList(4, QStringLiteral("false")));
    }

    // A delete moves the goods back into the warehouse; a visaed operation cannot be deleted,
    // and one visaed behind the window's back is refused by the server with its reason.
    void deleteOperation()
    {
        ScriptedDialogs dialogs;
        QVERIFY(locate(1));
        // Operation 1 is in the visaed set, so deleting it is disabled.
        QVERIFY(!m_frame->aDelete->isEnabled());

        // Goods 16 in warehouse 2 is what the single line of operation 7 takes away.
        const double before = heldAmount(16, 2);
        // The cursor moves on to the operation after the deleted one.
        QStringList shown; // every operation in the list's order
        ClientDataSet &list = *m_frame->cdsVeskList;
        const int key = list.fieldByName(QStringLiteral("id_Vesk_Oper"))->index();
        // Collects every operation id in list order, generated ones included, because the cursor's
        // neighbour may be one of them.
        for (int row = 0; row < list.recordCount(); ++row) {
            const QString id = list.valueAt(row, key).toString();
            if (!shown.contains(id))
                shown << id;
        }
        const int at = shown.indexOf("7");
        QVERIFY(at >= 0);
        // The expected neighbour is the next operation after 7, or the previous one when 7 comes
        // last. For example, an order of 6,7,20 expects 20.
        const QString neighbour = at + 1 < shown.size() ? shown[at + 1] : shown.value(at - 1);
        QVERIFY(locate(7));
        dialogs.answers << QMessageBox::Yes;
        m_frame->aDelete->trigger();
        QCOMPARE(dialogs.texts(), QStringList{"Удалить операцию?"});
        QVERIFY(!operationsShown(*m_frame->cdsVeskList).split(u',').contains("7"));
        QCOMPARE(m_frame->cdsVeskList->fieldByName("id_Vesk_Oper")->asString(), neighbour);
        QCOMPARE(heldAmount(16, 2), before + 1000); // kilograms of the line, back in stock

        // Sets the visa on the server only, so the frame still shows operation 6 without a visa
        // and keeps Delete enabled; the server's refusal then supplies the message.
        call(QStringLiteral("Vesk_OP_OperSetCheckDate"), {6});
        QVERIFY(locate(6));
        dialogs.answers << QMessageBox::Yes;
        m_frame->aDelete->trigger();
        QCOMPARE(dialogs.texts().last(), QStringLiteral("Операция 6 завизирована; удалить ее нельзя"));
        QVERIFY(operationsShown(*m_frame->cdsVeskList).split(u',').contains("6"));
        // Takes the visa off again so that later tests find operation 6 as the demo left it.
        call(QStringLiteral("Vesk_OP_OperDelCheckDate"), {6});
    }

    // A report file marks its operations as passed on, all or none.
    void reportFile_data()
    {
        // Each row writes a report file and imports it. The error column is the joined texts of
        // the boxes shown, empty on success, and sended holds the Sended value of the first line
        // of operations 5, 9 and 10.
        QTest::addColumn<QList<FieldDef>>("fields");
        QTest::addColumn<QList<QVariantList>>("rows");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("sended"); // operations 5, 9 and 10 afterwards
        const QList<FieldDef> report{{QStringLiteral("id_Vesk_Oper"), FieldType::Integer},
                                     {QStringLiteral("id_Oper"), FieldType::Integer}};
        // Operation 10 is valid here, yet it stays unmarked because the unknown 999 rejects the
        // whole file.
        QTest::newRow("operation unknown to the server")
            << report << QList<QVariantList>{{10, 7010}, {999, 7999}}
            << "Операция 999 не найдена" << QStringList{"false", "false", "false"};
        // The second row has a null accounting id, and the message counts rows from 1.
        QTest::newRow("row without an accounting id")
            << report << QList<QVariantList>{{10, 7010}, {9, QVariant()}}
            << "Отчет «report.adr» поврежден: в строке 2 нет номера операции или номера в "
               "системе учета"
            << QStringList{"false", "false", "false"};
        // The second field is a string named Name, so the file lacks the numeric id_Oper field.
        QTest::newRow("foreign file")
            << QList<FieldDef>{{QStringLiteral("id_Vesk_Oper"), FieldType::Integer},
                               {QStringLiteral("Name"), FieldType::String, 20}}
            << QList<QVariantList>{{10, "десять"}}
            << "Файл «report.adr» не является отчетом системы учета: в нем нет числовых полей "
               "id_Vesk_Oper и id_Oper"
            << QStringList{"false", "false", "false"};
        // Kept last: marks stay on the server the session shares, and the rows before it expect 9
        // and 10 unmarked.
        QTest::newRow("marked") << report << QList<QVariantList>{{9, 7009}, {10, 7010}} << ""
                                << QStringList{"false", "true", "true"};
    }
    void reportFile()
    {
        QFETCH(QList<FieldDef>, fields);
        QFETCH(QList<QVariantList>, rows);
        QFETCH(QString, error);
        QFETCH(QStringList, sended);
        // The directory and its report are removed when the function returns, after the import has
        // read the file.
        QTemporaryDir dir;
        ScriptedDialogs dialogs;
        dialogs.fileNames << writeReport(dir, QStringLiteral("report.adr"), fields, rows);
        m_frame->aGetRep->trigger();
        QCOMPARE(dialogs.texts().join(u'|'), error);
#ifndef Q_OS_WIN
        // Outside Windows, the open-file dialog starts in the user's documents folder.
        QCOMPARE(dialogs.fileFolders,
                 QStringList{QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)});
#endif
        QStringList marked;
        // Uses first() of each operation's values, so each of the three operations must have at
        // least one line in the list.
        for (int operation : {5, 9, 10})
            marked << valuesOf(*m_frame->cdsVeskList, operation, QStringLiteral("Sended")).first();
        QCOMPARE(marked, sended);
        if (error.isEmpty()) {
            // A passed-on operation is no longer changed or deleted, but may be corrected.
            QVERIFY(locate(9));
            QVERIFY(!m_frame->aDelete->isEnabled());
            QVERIFY(!m_frame->aSetViza->isEnabled());
            QVERIFY(m_frame->aNewCor->isEnabled());
        }
    }

    // Bytes that are not a dataset produce the foreign-file message once. On failure, the full
    // text is printed.
    void damagedReportFile()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("broken.adr")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a report at all");
        file.close();
        ScriptedDialogs dialogs;
        dialogs.fileNames << file.fileName();
        m_frame->aGetRep->trigger();
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY2(dialogs.texts().first().startsWith(
                     QStringLiteral("Файл «broken.adr» не является отчетом системы учета")),
                 qPrintable(dialogs.texts().first()));
    }

    // The settings hide and order columns; the layout comes back in a new window.
    void columnSettings()
    {
        VeskGridEh *grid = m_frame->RxDBGrid1;
        ScriptedDialogs dialogs;
        QStringList listed;
        // The script records the listed entries before changing anything, unchecks "Корр.",
        // selects only "Дата", and presses sbtTop until it disables, which puts the date first.
        dialogs.dialogScripts << [&listed](QDialog &dialog) {
            auto *list = dialog.findChild<QListWidget *>(QStringLiteral("clbColumns"));
            for (int i = 0; i < list->count(); ++i)
                listed << list->item(i)->text();
            const auto entry = [list](const QString &text) {
                return list->findItems(text, Qt::MatchExactly).first();
            };
            entry(QStringLiteral("Корр."))->setCheckState(Qt::Unchecked);
            // Clearing the selection first makes sure the top button moves the date alone.
            list->clearSelection();
            entry(QStringLiteral("Дата"))->setSelected(true);
            auto *up = dialog.findChild<QToolButton *>(QStringLiteral("sbtTop"));
            while (up->isEnabled())
                up->click();
            return int(QDialog::Accepted);
        };
        m_frame->aSettings->trigger();
        // Extra values of the business are listed under their names; unused slots are not.
        QVERIFY(listed.contains(QStringLiteral("Бюджет|Статья бюджета")));
        QVERIFY(listed.contains(QStringLiteral("Бюджет|Строка 2"))); // named, not shown
        QVERIFY(!listed.contains(QStringLiteral("Бюджет|Строка 3")));
        // The list is recorded before the move, so this is the first column of the layout the
        // frame was opened with.
        QCOMPARE(listed.first(), QStringLiteral("Виза"));

        // Checks that the date is the first visual column and Correct is hidden, both in this
        // frame and in the one rebuilt from the saved layout.
        const auto check = [this] {
            VeskGridEh *g = m_frame->RxDBGrid1;
            const int date = g->dataModel()->columnOfField(QStringLiteral("DateLocal"));
            const int correct = g->dataModel()->columnOfField(QStringLiteral("Correct"));
            QCOMPARE(g->horizontalHeader()->visualIndex(date), 0);
            QVERIFY(g->isColumnHidden(correct));
        };
        check();
        QVERIFY(grid->isColumnHidden(grid->dataModel()->columnOfField(QStringLiteral("Correct"))));
        // Destroying the frame saves its layout, and the new frame reads it back.
        m_frame.reset();
        openFrame();
        check();
    }

    // An archive that cannot be opened says why and leaves no window behind: here the server
    // refuses the list of a business that came back from the selector without its id.
    void failedOpeningSaysWhy()
    {
        // The selector script makes the id field writable and posts North's row with a null id, so
        // the archive is asked for a business without one.
        ScriptedDialogs dialogs;
        TMainForm form(m_session.dm());
        form.show();
        dialogs.dialogScripts << [](QDialog &dialog) {
            ClientDataSet *businesses = static_cast<TBsnSelector &>(dialog).dataSet();
            businesses->locate(QStringLiteral("id_business"), North);
            Field *id = businesses->fieldByName(QStringLiteral("id_business"));
            id->setReadOnly(false);
            businesses->edit();
            id->setValue(QVariant());
            businesses->post();
            return int(QDialog::Accepted);
        };
        form.aArc->trigger();
        QCOMPARE(dialogs.dialogsRun, QStringList{QStringLiteral("BsnSelector")});
        QCOMPARE(dialogs.texts(),
                 QStringList{
                     QStringLiteral("Не удалось открыть архив: Не задан параметр @id_business")});
        // A failed opening leaves no archive child window.
        QVERIFY(!form.findChildWindow(QStringLiteral("ArcVesk")));
    }
    // The commands that open an operation's editor from the list: the editor comes with the
    // title of what is made, and the list then stands on the operation made, or stays on a
    // visaed one that was only looked at.
    void commandsOnAnOperation_data()
    {
        // Each row triggers a command on a source operation, optionally after passing it on to
        // accounting, then expects the editor's title, the kind and correction flag of the row the
        // list stands on, and whether a new operation was made. For example, aMakeRez on 5 expects
        // a new operation of kind 201.
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("passOnFirst"); // the source is first passed on to accounting
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("kind"); // of the operation the list stands on afterwards
        QTest::addColumn<bool>("correction");
        QTest::addColumn<bool>("made");
        QTest::newRow("copy") << "aNewCopyOper" << 5 << false << "Создание складской операции"
                              << 1 << false << true;
        QTest::newRow("ship a reservation") << "aOperByRez" << 10 << false
                                            << "Создание складской операции" << 1 << false << true;
        QTest::newRow("reserve by an operation")
            << "aMakeRez" << 5 << false << "Новое резервирование" << 201 << false << true;
        QTest::newRow("correct a passed-on operation")
            << "aNewCor" << 19 << true << "Создание финансовой операции" << 2 << true << true;
        // For a visaed operation, aProperty opens the editor read-only without an OK button, so
        // Escape closes it and the list stays on 19.
        QTest::newRow("visaed operation is only shown")
            << "aProperty" << 19 << false << "Финансовая операция №19, только чтение" << 2 << false << false;
    }
    void commandsOnAnOperation()
    {
        QFETCH(QString, command);
        QFETCH(int, source);
        QFETCH(bool, passOnFirst);
        QFETCH(QString, title);
        QFETCH(int, kind);
        QFETCH(bool, correction);
        QFETCH(bool, made);
        ScriptedDialogs dialogs;
        // Passes the source on first, with accounting id 7000 + source, and expects no message
        // box.
        if (passOnFirst) {
            QTemporaryDir dir;
            dialogs.fileNames << writeReport(
                dir, QStringLiteral("report.adr"),
                {{QStringLiteral("id_Vesk_Oper"), FieldType::Integer},
                 {QStringLiteral("id_Oper"), FieldType::Integer}},
                {{source, 7000 + source}});
            m_frame->aGetRep->trigger();
            QCOMPARE(dialogs.texts(), QStringList());
        }
        QVERIFY(locate(source));
        QAction *action = item(command.toLatin1());
        QVERIFY(action->isEnabled());
        QString shownTitle;
        bool okShown = false;
        // Showing the dialog and waiting until it is exposed makes the OK button's visibility
        // meaningful. The script clicks OK when it is shown and presses Escape otherwise, and
        // returns the result the dialog set.
        dialogs.dialogScripts << [&](QDialog &dialog) {
            dialog.show();
            if (!QTest::qWaitForWindowExposed(&dialog))
                return int(QDialog::Rejected);
            shownTitle = dialog.windowTitle();
            QPushButton *ok = static_cast<TOperVeskDialog &>(dialog).okButton();
            okShown = ok->isVisible();
            if (okShown)
                QTest::mouseClick(ok, Qt::LeftButton);
            else
                QTest::keyClick(&dialog, Qt::Key_Escape);
            return dialog.result();
        };
        action->trigger();
        QCOMPARE(dialogs.dialogsRun.size(), 1);
        QCOMPARE(dialogs.texts(), QStringList());
        QCOMPARE(shownTitle, title);
        QCOMPARE(okShown, made);
        const int shown = currentId();
        // An operation was made exactly when the cursor moved off the source.
        QCOMPARE(shown != source, made);
        if (made)
            QVERIFY(shown > HandWritten);
        QCOMPARE(current(QStringLiteral("OperVid")).toInt(), kind);
        QCOMPARE(current(QStringLiteral("Correct")).toBool(), correction);
        // Only looking at the operation leaves the list on the visaed source, which is why
        // CheckDate is filled.
        if (!made)
            QVERIFY(!current(QStringLiteral("CheckDate")).isNull());
    }
    // An operation made from the main window's commands is shown by the open archive.
    void operationMadeElsewhereIsShown()
    {
        ScriptedDialogs dialogs;
        TMainForm form(m_session.dm());
        form.show();
        // Locates North in the selector's dataset and accepts without changing anything.
        const auto pickNorth = [](QDialog &dialog) {
            static_cast<TBsnSelector &>(dialog).dataSet()->locate(QStringLiteral("id_business"),
                                                                  North);
            return int(QDialog::Accepted);
        };
        dialogs.dialogScripts << pickNorth;
        form.aArc->trigger();
        auto *archive = qobject_cast<TArcVesk *>(form.findChildWindow(QStringLiteral("ArcVesk")));
        QVERIFY(archive);
        ClientDataSet &list = *archive->frame()->cdsVeskList;
        const int key = list.fieldByName(QStringLiteral("id_Vesk_Oper"))->index();
        int newest = 0;
        // Records the highest id listed before anything is made, so the new operation can be
        // recognised by a larger id.
        for (int row = 0; row < list.recordCount(); ++row)
            newest = std::max(newest, list.valueAt(row, key).toInt());
        dialogs.dialogScripts << [&](QDialog &dialog) {
            dialog.show();
            if (!QTest::qWaitForWindowExposed(&dialog))
                return int(QDialog::Rejected);
            auto *frame = static_cast<TfOperVeskEmpty *>(
                static_cast<TOperVeskDialog &>(dialog).frame());
            // The selector opened by chooseButton runs while this script is still running, so its
            // answer is put at the front of the queue.
            dialogs.dialogScripts.prepend(pickNorth);
            QTest::mouseClick(frame->fBsnSelector->chooseButton(), Qt::LeftButton);
            frame->memComment->setPlainText(QStringLiteral("Сверка остатков"));
            QTest::mouseClick(static_cast<TOperVeskDialog &>(dialog).okButton(), Qt::LeftButton);
            return dialog.result();
        };
        form.aNewEmpty->trigger();
        QCOMPARE(dialogs.texts().join(u'|'), QString());
        // The dialogs ran in this order: the archive's selector, the empty-operation editor, and
        // the selector inside it.
        QCOMPARE(dialogs.dialogsRun, QStringList({QStringLiteral("BsnSelector"),
                                                  QStringLiteral("EmptyOperVesk"),
                                                  QStringLiteral("BsnSelector")}));
        // The open archive moved to the saved operation, whose kind is 0.
        QVERIFY(list.fieldByName(QStringLiteral("id_Vesk_Oper"))->value().toInt() > newest);
        QCOMPARE(list.fieldByName(QStringLiteral("OperVid"))->value().toInt(), 0);
    }
};

// Creates the application object the widgets need and runs the private slots in the order they are
// declared.
QTEST_MAIN(TestE2eArchive)
#include "tst_e2e_Archive.moc"
