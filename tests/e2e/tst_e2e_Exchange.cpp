// The exchange of operations through the export and import windows against real servers: a
// month of a business exported and imported into a second installation with its own database,
// operations carried from one demo business to the other, a file refused whole when its
// second operation is, the refusals of bad files before anything is sent, and the export
// list's own rules (whole operations, one business, caption rows once).
#include "ClientDataSet.h"
#include "Field.h"
#include "OperExchange.h"
#include "OperExp_Vesk.h"
#include "OperImp_Vesk.h"
#include "PacketFile.h"
#include "RowStore.h"
#include "ServerConnection.h"
#include "ShellFixture.h"
#include "VeskGridEh.h"
#include "fBsnSelector.h"
#include "frArcVesk.h"
#include "uDM.h"

#include <QAction>
#include <QCborMap>
#include <QCborValue>
#include <QDateEdit>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

namespace {

// Business ids of the two demo businesses; the import window and archive take them as plain ints.
constexpr int North = 1;
constexpr int East = 2;
// Fields compared between exported and imported operations; they hold names and values rather than
// ids, so rows from another database or business can compare equal.
const QStringList Compared{"OperVid",        "TypeName",
                           "Correct",        "SrcName",
                           "ReprName",       "WareName",
                           "AmountOper",     "MeasureName",
                           "PriceOper",      "SummOper",
                           "SummSys",        "CurrencyOperName",
                           "Imp_PayBasic",   "AccInv_PayAssignment",
                           "Contract",       "OpComment",
                           "KoeffName",      "FormalDistribName",
                           "FuncDistribName"};

// The archive list of a business over a period, straight from the server.
std::unique_ptr<ClientDataSet> archiveList(int business, const QDate &from, const QDate &to)
{
    // The caller owns the returned list; it is opened straight away, so the server query runs
    // here.
    auto list = std::make_unique<ClientDataSet>();
    list->setConnection(&DM->connection());
    list->setProviderName(QStringLiteral("dsVeskList"));
    list->addParam(QStringLiteral("@RETURN_VALUE"), FieldType::Integer);
    list->addParam(QStringLiteral("@id_business"), FieldType::Integer, business);
    // The period covers whole days: from midnight of the first day to 23:59:59 of the last.
    list->addParam(QStringLiteral("@DateFrom"), FieldType::DateTime, QDateTime(from, QTime(0, 0)));
    list->addParam(QStringLiteral("@DateTo"), FieldType::DateTime,
                   QDateTime(to, QTime(23, 59, 59)));
    // @RETURN_VALUE and @id_user are given no value here.
    list->addParam(QStringLiteral("@id_user"), FieldType::Integer);
    list->open();
    return list;
}

// Each operation's rows as text, operations in the order of their ids; only the ids given
// when any are.
QStringList operationsText(ClientDataSet &list, const QList<qint64> &only = {})
{
    // A QMap keeps operations ordered by id, so two lists compare in the same order whatever order
    // the rows arrived in.
    QMap<qint64, QStringList> byId;
    for (list.first(); !list.eof(); list.next()) {
        const qint64 id = list.fieldByName(QStringLiteral("id_Vesk_Oper"))->value().toLongLong();
        // Caption rows share one key and are not operations; when only is non-empty every other id
        // is skipped too.
        if (id == CaptionRowKey || (!only.isEmpty() && !only.contains(id)))
            continue;
        QStringList values;
        for (const QString &name : Compared) {
            const Field *field = list.findField(name);
            // A field the list lacks contributes an empty value, keeping each row's columns
            // aligned.
            values << (field ? field->value().toString() : QString());
        }
        // Rows of one operation stay in list order and are later joined with newlines into a
        // single entry per operation.
        byId[id] << values.join(u'|');
    }
    QStringList text;
    for (const QStringList &rows : byId)
        text << rows.join(u'\n');
    return text;
}

double heldAmount(int goods, int warehouse)
{
    ClientDataSet remainders;
    remainders.setConnection(&DM->connection());
    remainders.setProviderName(QStringLiteral("dsPriceList_G"));
    remainders.addParam(QStringLiteral("@RETURN_VALUE"), FieldType::Integer);
    remainders.addParam(QStringLiteral("@id_Goods"), FieldType::Integer, goods);
    remainders.open();
    // A warehouse absent from the goods' price list counts as holding nothing, so a goods item
    // first received by an import compares against 0.
    if (!remainders.locate(QStringLiteral("ID_Warehouse"), warehouse))
        return 0;
    return remainders.fieldByName(QStringLiteral("TotalAmount"))->value().toDouble();
}

int operationCount(int business)
{
    // Counts operations, not rows, over a period wide enough to take in imported ones whatever
    // date they carry.
    return int(
        operationsText(*archiveList(business, QDate(2020, 1, 1), QDate(2030, 12, 31))).size());
}

std::unique_ptr<TfArcVesk> archiveFrame(int business, const QDate &from, const QDate &to)
{
    auto frame = std::make_unique<TfArcVesk>();
    frame->dtFrom->setDate(from);
    frame->dtTo->setDate(to);
    frame->SetBusiness(business);
    // The frame is sized and shown like a user's window before its actions and grid are used.
    frame->resize(1200, 600);
    frame->show();
    return frame;
}

// A file of the export list's fields with the rows given as field -> value.
QString writeExchangeFile(const QString &path, const QList<QVariantMap> &rows)
{
    ClientDataSet data;
    // Fields come from ExportFieldDefs so the file has the same layout as one the export window
    // saves; fields not named in a row stay unset.
    for (const FieldDef &def : ExportFieldDefs())
        data.addField(def);
    data.createDataSet();
    for (const QVariantMap &row : rows) {
        data.append();
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            data.fieldByName(it.key())->setValue(it.value());
        data.post();
    }
    data.saveToFile(path);
    return path;
}

// OperVid 0 with no account, goods or counterparty, so the operation names nothing tied to its
// business and can be imported into either one.
QVariantMap emptyOperation(int key, int business, const QString &comment)
{
    return {{"id_Vesk_Oper", key},
            {"id_business", business},
            {"OperVid", 0},
            {"OperTypeIn", true},
            {"OpComment", comment}};
}

// A cash payment naming an account by name, so the import fails when the target business has no
// account of that name.
QVariantMap cashPayment(int key, int business, const QString &account)
{
    return {{"id_Vesk_Oper", key},
            {"id_business", business},
            {"OperVid", 2},
            {"OperTypeIn", false},
            {"CurrencyOperName", "Российский рубль"},
            {"PriceOper", 100.0},
            {"id_Acc", 1},
            {"SrcName", account},
            {"id_Repr", 1},
            {"ReprName", "ООО \"Ромашка\""}};
}

QList<qint64> numbersShown(TOperImp_Vesk &window)
{
    QList<qint64> ids;
    // Each non-empty line of the window's number list is read as an id; a line that is not a
    // number becomes 0.
    for (const QString &line : window.mmNumbers->toPlainText().split(u'\n', Qt::SkipEmptyParts))
        ids << line.toLongLong();
    return ids;
}

// Runs an import through the window as a user does: business, file, "Импортировать".
void runImport(TOperImp_Vesk &window, int business, const QString &path)
{
    // A business id of -1 leaves the selector without a choice and an empty path leaves the file
    // unset, the two cases missingChoices relies on.
    window.bsnSelector->setBusinessId(business);
    window.edFile->setText(path);
    QTest::mouseClick(window.btnImport, Qt::LeftButton);
}

void saveScreenshot(QWidget &window, const QString &name)
{
    const QString folder = qEnvironmentVariable("VESK_SCREENSHOTS");
    // Screenshots are saved only when VESK_SCREENSHOTS names a folder; otherwise nothing is
    // written.
    if (!folder.isEmpty())
        window.grab().save(folder + u'/' + name);
}

} // namespace

class TestE2eExchange : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // A month of the first business exported on one installation and imported on another
    // with its own database: the same operations, lines, sums and stock movements.
    void monthToSecondInstallation()
    {
        const QString path = m_dir.filePath(QStringLiteral("month.ads"));
        QStringList exported;
        {
            LoggedInSession source;
            QVERIFY2(source.start(), qPrintable(source.failure()));
            auto frame = archiveFrame(North, QDate(2026, 11, 1), QDate(2026, 11, 30));
            QVERIFY(frame->aExportAll->isEnabled());
            ScriptedDialogs dialogs;
            dialogs.fileNames << path;
            frame->aExportAll->trigger();
            TOperExp_Vesk *window = nullptr;
            // The export window opened by the action is found among the top-level widgets; if
            // several exist, the last one found is used.
            for (QWidget *each : QApplication::topLevelWidgets()) {
                if (auto *found = qobject_cast<TOperExp_Vesk *>(each))
                    window = found;
            }
            QVERIFY(window);
            // Export All must carry every row of the archive list, caption rows aside, none
            // dropped or duplicated.
            QCOMPARE(window->cdsExport->recordCount(), frame->cdsVeskList->recordCount());
            saveScreenshot(*window, QStringLiteral("export.png"));
            window->aSave->trigger();
            // A successful save shows no message at all; any text shown is reported as the
            // failure.
            QVERIFY2(dialogs.texts().isEmpty(), qPrintable(dialogs.texts().join(u'\n')));
            QVERIFY(QFile::exists(path));
            exported = operationsText(*window->cdsExport);
            window->close();
        }
        QVERIFY(exported.size() > 5);

        LoggedInSession target;
        QVERIFY2(target.start(), qPrintable(target.failure()));
        // The stock the file moves in the main warehouse, from its own rows.
        ClientDataSet file;
        // The saved file is read back on the target side to derive what the import should create
        // and move.
        LoadExchangeFile(file, path);
        const ImportPlan plan = PlanImport(file);
        const QMap<int, QString> goods{{1, QStringLiteral("Бумага мелованная 115 г/м2")},
                                       {4, QStringLiteral("Бумага офсетная 65 г/м2")},
                                       {6, QStringLiteral("Бумага офсетная 120 г/м2")},
                                       {7, QStringLiteral("Краска офсетная Cyan")}};
        QMap<int, double> before;
        // Amounts in the main warehouse (id 1) are taken before importing so the check below
        // measures only the change.
        for (int id : goods.keys())
            before[id] = heldAmount(id, 1);
        auto *window = ImportOperations();
        ScriptedDialogs dialogs;
        // Yes answers the confirmation asked before sending; the two expected texts are that
        // question and the success report.
        dialogs.answers << QMessageBox::Yes;
        runImport(*window, North, path);
        const QStringList texts = dialogs.texts();
        QVERIFY2(texts.size() == 2 &&
                     texts.last().startsWith(
                         QStringLiteral("Операции успешно импортированы. Всего %1 операций")
                             .arg(plan.operations.size())),
                 qPrintable(texts.join(u'\n')));
        saveScreenshot(*window, QStringLiteral("import.png"));
        const QList<qint64> ids = numbersShown(*window);
        QCOMPARE(ids.size(), plan.operations.size());
        // After a successful import the window clears the file and resets the business to -1.
        QCOMPARE(window->edFile->text(), QString());
        QCOMPARE(window->bsnSelector->businessId().toInt(), -1);
        const QDate today = QDate::currentDate();
        // Imported operations are looked up around today's date, where they appear in the archive.
        auto imported = archiveList(North, today.addDays(-1), today.addDays(1));
        QCOMPARE(operationsText(*imported, ids), exported);
        // Every goods item now holds what it held plus what the file's operations moved in
        // the main warehouse the first time (the second database began as the first did).
        for (auto it = goods.cbegin(); it != goods.cend(); ++it) {
            double expected = 0;
            for (file.first(); !file.eof(); file.next()) {
                const auto value = [&file](const char *name) {
                    return file.fieldByName(QString::fromLatin1(name))->value();
                };
                // Only goods lines (OperVid 1) of this goods item move stock.
                if (value("OperVid").toInt() != 1 || value("WareName").toString() != it.value())
                    continue;
                const double base = value("AmountOper2").toDouble();
                const bool in = value("OperTypeIn").toBool();
                // A line whose own warehouse is the main one adds its base amount when incoming
                // and subtracts it when outgoing; a line whose outer warehouse is the main one
                // moves the other way. For an incoming line of 5 on each side the two cancel to 0.
                if (!value("id_Warehouse").isNull() &&
                    value("SrcName").toString() == u"Главный склад")
                    expected += in ? base : -base;
                if (!value("id_Warehouse_Ext").isNull() &&
                    value("ReprName").toString() == u"Главный склад")
                    expected += in ? -base : base;
            }
            // Compared exactly; the target database began as the source did, so no other change to
            // these amounts is expected.
            QCOMPARE(heldAmount(it.key(), 1) - before[it.key()], expected);
        }
        window->close();
    }

    // A month of the first business imported into its sister business on the same server:
    // every operation, line and sum comes back under the sister's catalogue entries of the
    // same names, and its stock (none of these goods before) changes by exactly the
    // file's movements, warehouse by warehouse.
    void monthToSisterBusiness()
    {
        LoggedInSession session;
        QVERIFY2(session.start(), qPrintable(session.failure()));
        const QString path = m_dir.filePath(QStringLiteral("sister.ads"));
        auto frame = archiveFrame(North, QDate(2026, 11, 1), QDate(2026, 11, 30));
        // The export window is built directly on the archive grid; fill(false) takes the whole
        // list rather than the selected lines.
        TOperExp_Vesk exporter(frame->RxDBGrid1);
        exporter.show();
        exporter.fill(false);
        {
            ScriptedDialogs dialogs;
            dialogs.fileNames << path;
            exporter.aSave->trigger();
            QVERIFY2(dialogs.texts().isEmpty(), qPrintable(dialogs.texts().join(u'\n')));
        }
        const QStringList exported = operationsText(*exporter.cdsExport);
        ClientDataSet file;
        LoadExchangeFile(file, path);
        const ImportPlan plan = PlanImport(file);
        // The stock the file moves, by goods and warehouse name.
        QMap<QPair<QString, QString>, double> moved;
        int goodsLines = 0;
        for (file.first(); !file.eof(); file.next()) {
            const auto value = [&file](const char *name) {
                return file.fieldByName(QString::fromLatin1(name))->value();
            };
            if (value("OperVid").toInt() != 1 || value("WareName").toString().isEmpty())
                continue;
            ++goodsLines;
            const QString goods = value("WareName").toString();
            const double base = value("AmountOper2").toDouble();
            // An incoming line of 3 adds 3 to its own warehouse and removes 3 from its outer one;
            // an outgoing line does the reverse.
            const double in = value("OperTypeIn").toBool() ? base : -base;
            if (!value("id_Warehouse").isNull())
                moved[{goods, value("SrcName").toString()}] += in;
            if (!value("id_Warehouse_Ext").isNull())
                moved[{goods, value("ReprName").toString()}] -= in;
        }
        // Guards against a trivially small month that would make the comparisons prove little.
        QVERIFY(plan.operations.size() > 5);
        QVERIFY(goodsLines > 15);

        auto *window = ImportOperations();
        {
            ScriptedDialogs dialogs;
            dialogs.answers << QMessageBox::Yes;
            // East must receive every operation with its names resolved against East's own
            // catalogue.
            runImport(*window, East, path);
            const QStringList texts = dialogs.texts();
            QVERIFY2(texts.size() == 2 &&
                         texts.last().startsWith(
                             QStringLiteral("Операции успешно импортированы. Всего %1 операций")
                                 .arg(plan.operations.size())),
                     qPrintable(texts.join(u'\n')));
        }
        const QList<qint64> ids = numbersShown(*window);
        QCOMPARE(ids.size(), plan.operations.size());
        window->close();
        const QDate today = QDate::currentDate();
        auto imported = archiveList(East, today.addDays(-1), today.addDays(1));
        QCOMPARE(operationsText(*imported, ids), exported);

        // The sister's own ids of the goods and warehouses, from the imported lines.
        QMap<QString, int> goodsIds, warehouseIds;
        // Only goods lines of the operations just imported are used, so East's older operations
        // cannot supply an id.
        for (imported->first(); !imported->eof(); imported->next()) {
            const auto value = [&imported](const char *name) {
                return imported->fieldByName(QString::fromLatin1(name))->value();
            };
            if (!ids.contains(value("id_Vesk_Oper").toLongLong()) || value("OperVid").toInt() != 1)
                continue;
            if (!value("id_Goods").isNull())
                goodsIds[value("WareName").toString()] = value("id_Goods").toInt();
            if (!value("id_Warehouse").isNull())
                warehouseIds[value("SrcName").toString()] = value("id_Warehouse").toInt();
            if (!value("id_Warehouse_Ext").isNull())
                warehouseIds[value("ReprName").toString()] = value("id_Warehouse_Ext").toInt();
        }
        QVERIFY(!moved.isEmpty());
        for (auto it = moved.cbegin(); it != moved.cend(); ++it) {
            const auto &[goods, warehouse] = it.key();
            // Every goods item and warehouse the file moved must appear in an imported line, or
            // the stock check below could not be made.
            QVERIFY2(goodsIds.contains(goods) && warehouseIds.contains(warehouse),
                     qPrintable(goods + QStringLiteral(" / ") + warehouse));
            // Adding 1 to both sides keeps qFuzzyCompare usable when a moved amount is zero, where
            // a plain fuzzy comparison of 0 fails.
            QVERIFY2(qFuzzyCompare(1 + heldAmount(goodsIds[goods], warehouseIds[warehouse]),
                                   1 + it.value()),
                     qPrintable(QStringLiteral("%1 / %2: %3, moved %4")
                                    .arg(goods, warehouse)
                                    .arg(heldAmount(goodsIds[goods], warehouseIds[warehouse]))
                                    .arg(it.value())));
        }
    }

    // Operations that name nothing of their business pass to the other demo business; a file
    // whose second operation names an account the target lacks leaves nothing of the first.
    void otherBusinessAllOrNothing()
    {
        LoggedInSession session;
        QVERIFY2(session.start(), qPrintable(session.failure()));
        const QString good =
            writeExchangeFile(m_dir.filePath(QStringLiteral("empty.ads")),
                              {emptyOperation(5, North, QStringLiteral("Сверка остатков")),
                               emptyOperation(9, North, QStringLiteral("Инвентаризация"))});
        const QString bad =
            writeExchangeFile(m_dir.filePath(QStringLiteral("second-fails.ads")),
                              {emptyOperation(5, North, QStringLiteral("Первая")),
                               cashPayment(6, North, QStringLiteral("Валютный счет USD"))});
        // Counted before any import so both the refusal and the two successful imports are
        // measured against it.
        const int countBefore = operationCount(East);
        auto *window = ImportOperations();
        {
            ScriptedDialogs dialogs;
            dialogs.answers << QMessageBox::Yes;
            // The bad file is imported first: its first operation alone would succeed, so an
            // unchanged count proves the whole file was refused.
            runImport(*window, East, bad);
            QVERIFY2(dialogs.texts().join(u'\n').contains(
                         QStringLiteral("нет объекта «Валютный счет USD» (счет)")),
                     qPrintable(dialogs.texts().join(u'\n')));
            QCOMPARE(operationCount(East), countBefore);
            // A refused import shows no numbers, since none were created.
            QCOMPARE(window->mmNumbers->toPlainText(), QString());
        }
        {
            ScriptedDialogs dialogs;
            dialogs.answers << QMessageBox::Yes;
            runImport(*window, East, good);
            QCOMPARE(numbersShown(*window).size(), 2);
            // Each run creates new operations, so the count grows by the two in the file.
            QCOMPARE(operationCount(East), countBefore + 2);
            const QDate today = QDate::currentDate();
            auto list = archiveList(East, today.addDays(-1), today.addDays(1));
            const QStringList shown = operationsText(*list, numbersShown(*window));
            QCOMPARE(shown.size(), 2);
            // The new operations keep the file's order: created in order, they get ascending ids,
            // and operationsText sorts by id.
            QVERIFY(shown[0].contains(QStringLiteral("Сверка остатков")));
            QVERIFY(shown[1].contains(QStringLiteral("Инвентаризация")));
        }
        // The same file again creates its operations again.
        {
            ScriptedDialogs dialogs;
            dialogs.answers << QMessageBox::Yes;
            runImport(*window, East, good);
            // Nothing marks the file as already imported, so a second run adds two more.
            QCOMPARE(operationCount(East), countBefore + 4);
        }
        window->close();
    }

    // Without a business or a file the window says which is missing and sends nothing.
    void missingChoices_data()
    {
        QTest::addColumn<int>("business");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        // -1 is the selector's value for no business chosen.
        QTest::newRow("no business") << -1 << QStringLiteral("any.ads") << "Выберите бизнес"
                                     << "Не выбран бизнес, в который надо импортировать операции.";
        QTest::newRow("no file") << North << QString() << "Выберите файл"
                                 << "Не выбран файл данных.";
    }
    void missingChoices()
    {
        QFETCH(int, business);
        QFETCH(QString, file);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        // These tests may run on their own; DM being unset shows no session has been started in
        // this process yet, so one is created and kept for later tests.
        if (!DM) {
            m_session = std::make_unique<LoggedInSession>();
            QVERIFY2(m_session->start(), qPrintable(m_session->failure()));
        }
        auto *window = ImportOperations();
        ScriptedDialogs dialogs;
        runImport(*window, business, file);
        // Exactly one message is expected: the missing choice is reported and no confirmation is
        // asked.
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].caption, caption);
        QCOMPARE(dialogs.messages[0].text, text);
        window->close();
    }

    // Bad files are refused whole before anything is sent: no question is asked and the
    // business gains nothing.
    void refusedBeforeSending_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("error");
        // Makes sure the temporary folder exists before files are written into it.
        QDir().mkpath(m_dir.path());
        // A valid two-operation file whose bytes are then altered into the damaged, truncated and
        // future-version cases.
        const QString good = writeExchangeFile(m_dir.filePath(QStringLiteral("good.ads")),
                                               {emptyOperation(5, North, QStringLiteral("Сверка")),
                                                {{"id_Vesk_Oper", 7},
                                                 {"id_business", North},
                                                 {"OperVid", 1},
                                                 {"OperTypeIn", true},
                                                 {"id_Warehouse", 1},
                                                 {"SrcName", "Главный склад"},
                                                 {"id_Repr", 3},
                                                 {"ReprName", "ООО \"Ромашка\""},
                                                 {"WareName", "Бумага офсетная 120 г/м2"},
                                                 {"AmountOper", 2.0},
                                                 {"PriceOper", 100.0}}});
        QFile in(good);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        const auto write = [this](const char *name, const QByteArray &content) {
            QFile out(m_dir.filePath(QString::fromLatin1(name)));
            out.open(QIODevice::WriteOnly);
            out.write(content);
            return out.fileName();
        };
        // 200 bytes of one repeated value that do not form an exchange file.
        QTest::newRow("damaged") << write("damaged.ads", QByteArray(200, '\x5a'))
                                 << "не является файлом обмена операциями";
        // Keeping two-thirds of a valid file cuts its data part-way, which must be refused the
        // same way as garbage.
        QTest::newRow("truncated") << write("truncated.ads", bytes.left(bytes.size() * 2 / 3))
                                   << "не является файлом обмена операциями";
        QCborMap map = QCborValue::fromCbor(bytes).toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            // Every integer value at the top level of the file's map is raised by one, making the
            // file claim a newer format.
            if (it.value().isInteger()) // the format version
                it.value() = it.value().toInteger() + 1;
        }
        QTest::newRow("future version")
            << write("future.ads", map.toCborValue().toCbor()) << "более новой";
        // A data file with only two fields and no id_business, so it is a readable file of the
        // wrong kind.
        ClientDataSet foreign;
        foreign.addField({QStringLiteral("id_Vesk_Oper"), FieldType::Integer, 0, false});
        foreign.addField({QStringLiteral("id_Oper"), FieldType::Integer, 0, false});
        foreign.createDataSet();
        foreign.append();
        foreign.fieldByName(QStringLiteral("id_Vesk_Oper"))->setValue(1);
        foreign.post();
        foreign.saveToFile(m_dir.filePath(QStringLiteral("report.adr")));
        QTest::newRow("foreign") << m_dir.filePath(QStringLiteral("report.adr"))
                                 << "в нем нет полей id_business";
        QTest::newRow("two businesses")
            << writeExchangeFile(m_dir.filePath(QStringLiteral("two.ads")),
                                 {emptyOperation(5, North, QStringLiteral("А")),
                                  emptyOperation(6, East, QStringLiteral("Б"))})
            << "В списке присутствуют операции из разных бизнесов. Импорт невозможен.";
        // Names a goods item not in the catalogue; the refusal must list it by name.
        QVariantMap unknownGoods{{"id_Vesk_Oper", 7},
                                 {"id_business", North},
                                 {"OperVid", 1},
                                 {"OperTypeIn", true},
                                 {"id_Warehouse", 1},
                                 {"SrcName", "Главный склад"},
                                 {"id_Repr", 3},
                                 {"ReprName", "ООО \"Ромашка\""},
                                 {"WareName", "Картон гофрированный"},
                                 {"AmountOper", 1.0}};
        QTest::newRow("unknown goods")
            << writeExchangeFile(m_dir.filePath(QStringLiteral("goods.ads")),
                                 {emptyOperation(5, North, QStringLiteral("А")), unknownGoods})
            << "нет товаров: «Картон гофрированный»";
        QTest::newRow("unknown kind")
            << writeExchangeFile(m_dir.filePath(QStringLiteral("kind.ads")),
                                 {{{"id_Vesk_Oper", 3}, {"id_business", North}, {"OperVid", 101}}})
            << "неизвестный вид операции «101»";
    }
    void refusedBeforeSending()
    {
        QFETCH(QString, file);
        QFETCH(QString, error);
        if (!DM) {
            m_session = std::make_unique<LoggedInSession>();
            QVERIFY2(m_session->start(), qPrintable(m_session->failure()));
        }
        const int countBefore = operationCount(North);
        auto *window = ImportOperations();
        ScriptedDialogs dialogs;
        dialogs.answers << QMessageBox::Yes;
        runImport(*window, North, file);
        const QString texts = dialogs.texts().join(u'\n');
        QVERIFY2(texts.contains(error), qPrintable(texts));
        // The confirmation question must never appear: the file is refused before the user is
        // asked anything.
        QVERIFY2(!texts.contains(QStringLiteral("Импортировать операции?")), qPrintable(texts));
        // The business's operation count must be unchanged.
        QCOMPARE(operationCount(North), countBefore);
        window->close();
    }

    // The export list: a selected line takes its whole operation; operations of two
    // businesses are refused before a file is asked for; once the other business's rows are
    // deleted the list saves, its caption rows written once and in the business left.
    void exportList()
    {
        if (!DM) {
            m_session = std::make_unique<LoggedInSession>();
            QVERIFY2(m_session->start(), qPrintable(m_session->failure()));
        }
        auto frame = archiveFrame(North, QDate(2026, 11, 1), QDate(2026, 11, 30));
        ClientDataSet *list = frame->cdsVeskList;
        // Operation 1 has several goods lines; select only its second one.
        int second = -1, lines = 0;
        // Counts the list rows of operation 1 and remembers the row of its second line.
        for (int row = 0; row < list->recordCount(); ++row) {
            if (list->valueAt(row, list->fieldByName(QStringLiteral("id_Vesk_Oper"))->index())
                    .toInt() == 1) {
                ++lines;
                if (lines == 2)
                    second = row;
            }
        }
        QVERIFY(lines > 1);
        // Selects only that second line, replacing any other selection.
        frame->RxDBGrid1->selectionModel()->select(frame->RxDBGrid1->model()->index(second, 0),
                                                   QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
        QVERIFY(frame->aExportSelected->isEnabled());
        TOperExp_Vesk window(frame->RxDBGrid1);
        window.show();
        window.fill(true);
        // fill(true) takes the selected line's whole operation, so every line of operation 1 is
        // listed.
        QCOMPARE(window.cdsExport->recordCount(), lines);
        // "Редактировать" opens the listed operation in its editor by its own id.
        {
            ScriptedDialogs dialogs;
            // The script rejects the editor dialog at once; exactly one dialog must run and no
            // message appear.
            dialogs.dialogScripts << [](QDialog &) { return int(QDialog::Rejected); };
            window.aEdit->trigger();
            QCOMPARE(dialogs.dialogsRun.size(), 1);
            QVERIFY2(dialogs.texts().isEmpty(), qPrintable(dialogs.texts().join(u'\n')));
        }

        auto east = archiveFrame(East, QDate(2026, 11, 1), QDate(2026, 11, 30));
        TOperExp_Vesk mixed(east->RxDBGrid1);
        mixed.show();
        mixed.fill(false);
        // fill(false) copies every East archive row, so this count is later compared with the
        // archive itself.
        const int eastRows = mixed.cdsExport->recordCount();
        QVERIFY(eastRows > 0);
        // The east list then takes the north operation too.
        mixed.cdsExport->append();
        mixed.cdsExport->fieldByName(QStringLiteral("id_Vesk_Oper"))->setValue(1);
        mixed.cdsExport->fieldByName(QStringLiteral("id_business"))->setValue(North);
        mixed.cdsExport->fieldByName(QStringLiteral("OperVid"))->setValue(0);
        mixed.cdsExport->post();
        {
            ScriptedDialogs dialogs;
            dialogs.fileNames << m_dir.filePath(QStringLiteral("never.ads"));
            mixed.aSave->trigger();
            QCOMPARE(dialogs.messages.value(0).caption, QStringLiteral("Экспорт невозможен"));
            // The queued file name is still unused, so the refusal came before any file dialog.
            QCOMPARE(dialogs.fileNames.size(), 1); // no file asked for
        }
        // Every east row deleted: the list is of the north business alone.
        {
            ScriptedDialogs dialogs;
            dialogs.answers << QMessageBox::Yes;
            // Selects the first eastRows rows, which are all the East rows since the appended
            // North row came last.
            mixed.grid->selectionModel()->select(
                QItemSelection(mixed.grid->model()->index(0, 0),
                               mixed.grid->model()->index(eastRows - 1, 0)),
                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            // The deletion confirmation is answered Yes; only the North row remains.
            mixed.aDelete->trigger();
            QCOMPARE(mixed.cdsExport->recordCount(), 1);
        }
        const QString path = m_dir.filePath(QStringLiteral("north.ads"));
        // Saving twice to the same path must not leave the caption rows doubled in the file.
        for (int round = 0; round < 2; ++round) {
            ScriptedDialogs dialogs;
            dialogs.fileNames << path;
            mixed.aSave->trigger();
            QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.texts().join(u'\n')));
        }
        ClientDataSet saved;
        saved.loadFromFile(path);
        int captions = 0;
        QSet<int> businesses;
        for (saved.first(); !saved.eof(); saved.next()) {
            businesses.insert(saved.fieldByName(QStringLiteral("id_business"))->value().toInt());
            // Caption rows are told apart by their shared key and counted separately from
            // operations.
            if (saved.fieldByName(QStringLiteral("id_Vesk_Oper"))->value().toInt() == CaptionRowKey)
                ++captions;
        }
        QCOMPARE(captions, 30); // Str1-15 and Dig1-15, once
        // Caption rows too carry the business left in the list, North.
        QCOMPARE(businesses, QSet<int>{North});
        // The archive still holds every row the list dropped.
        east->Refresh(-1);
        QCOMPARE(east->cdsVeskList->recordCount(), eastRows);
    }

    // The lazily created session is dropped here so it shuts down at the end of the test case,
    // before the application is destroyed.
    void cleanupTestCase() { m_session.reset(); }

private:
    std::unique_ptr<LoggedInSession> m_session;
};

QTEST_MAIN(TestE2eExchange)
#include "tst_e2e_Exchange.moc"
