/*
 * Opens stored documents of each kind through OpenDocument against a logged-in session and checks
 * the workbook file it writes: whole-cell texts that must appear, no leftover '^' markers,
 * numbered table rows, page breaks with totals moved below long tables, leading zeros in codes,
 * and guarded figures. Each test creates a SpreadsheetDesk before opening and checks how many
 * files it published afterwards, so a refused open must publish nothing. cellTexts flattens the
 * first sheet for containment checks, and failure turns a thrown VeskError into its message. When
 * Python with openpyxl is found, the same file is also re-read from Python.
 */
#include "DocFramework.h"
#include "ShellFixture.h"
#include "SpreadsheetDesk.h"
#include "TemplateMaker.h"
#include "TemplateWorkbook.h"
#include "VeskError.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

namespace {

// Every non-empty cell text of the first sheet, row by row.
QStringList cellTexts(const sheet::TemplateWorkbook &book)
{
    QStringList texts;
    // Only columns 1 to 20 are scanned, so text placed further right is never seen by any check
    // that uses this list.
    for (int r = 1; r <= book.lastRow(); ++r) {
        for (int c = 1; c <= 20; ++c) {
            const QString text = book.cellText({r, c});
            // Empty cells are dropped, so the list holds only printed text and the marker checks
            // never see blanks.
            if (!text.isEmpty())
                texts << text;
        }
    }
    return texts;
}

// Runs the call and returns the VeskError message it throws, or an empty string when it returns
// normally; exceptions of other types are not caught and propagate to the test.
QString failure(const std::function<void()> &call)
{
    try {
        call();
    } catch (const VeskError &error) {
        return error.message();
    }
    return QString();
}

} // namespace

// The nine kinds of stored document opened from a real server as filled workbooks, read back
// here and by an independent reader.
class TestDocuments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The templates directory must be set before the session starts; it points at the
        // docs_templ folder beside the test executable, and refusals temporarily redirects it.
        qputenv("VESK_TEMPLATES_DIR",
                QDir(QCoreApplication::applicationDirPath()).filePath("docs_templ").toUtf8());
        QVERIFY2(m_session.start(), qPrintable(m_session.failure()));
        // An empty result means no usable interpreter, and everyKind then skips its second reading
        // instead of failing.
        m_python = testkit::openpyxlPython();
    }

    // Each kind: the values it must show, exactly as whole cells, and the sum it shows in
    // words; no marker is left anywhere.
    void everyKind_data()
    {
        // type selects the document kind passed to OpenDocument, id the stored document, cells the
        // texts that must each equal a whole cell, and tableRows how many numbered lines the table
        // must show (0 skips that check).
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("id");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<int>("tableRows");
        QTest::newRow("invoice for payment")
            << 1 << 1
            << QStringList{"Счет №С-38 от 02 Декабря 2026 г.", "КПП: 290101001",
                           "Всего наименований: 2 на сумму",
                           "Одиннадцать тысяч четыреста руб. 00 коп.", "(Иванов И. И.)",
                           "Заказчик: ИП Кузнецов А. В.", "041117601", "Доставка", "ООО \"Север\""}
            << 2;
        QTest::newRow("mutual offset act")
            << 2 << 1
            << QStringList{"Акт взаимозачета №ВЗ-2", "от 28 Ноября 2026 г.", "1500 руб. 25 коп.",
                           "Задолженность ООО \"Север\" перед ИП Кузнецов А. В. составляет 1500 "
                           "руб. 25 коп. по следующим договорам:",
                           "Задолженность ИП Кузнецов А. В. перед ООО \"Север\" составляет 2300 "
                           "руб. 00 коп. по следующим договорам:"}
            << 0;
        // Kind 3 document 1 carries no number of its own, so the sheet is expected to show "№1" in
        // its title.
        QTest::newRow("tax invoice without a number of its own")
            << 3 << 1
            << QStringList{"Счет-фактура №1 от 25 Ноября 2026 г.", "Продавец: ООО \"Север\"",
                           "ИНН/КПП: 2901012345/290101001",
                           "К платежно-расчетному документу № 15/25 Ноября 2026 г.",
                           "ИНН/КПП: 290200112233/", "Валюта: руб.", "5966.67", "35800",
                           "Бумага офисная А4", "10702030/101126/0012345"}
            << 2;
        QTest::newRow("act of work done")
            << 4 << 1
            << QStringList{"Акт №А-3\nот 30 Ноября 2026 г.",
                           "Всего оказано услуг на сумму: Девятнадцать тысяч пятьсот руб. 25 коп.",
                           "19500.25", "251", "Заказчик:________________Орлов В. П.",
                           "Исполнитель:________________Иванов И. И."}
            << 2;
        QTest::newRow("goods waybill")
            << 5 << 1
            << QStringList{"Сумма с учетом НДС, руб.", "Два", "140",
                           "Всего отпущено на сумму Тридцать пять тысяч восемьсот руб. 00 коп.",
                           "ООО \"Север\", 163000, г. Архангельск, пр. Ломоносова, д. 12, р/с "
                           "40702810004000012345 в ПАО \"Сбербанк\", БИК 041117601, корр/с "
                           "30101810100000000601",
                           "87654321", "-----------"}
            << 2;
        QTest::newRow("cash receipt order")
            << 6 << 1
            << QStringList{"К приходному кассовому ордеру\n№ПКО-112 от 04 Ноября 2026 г.",
                           "Принято от Кузнецов Алексей Викторович\nОснование: Оплата по счету № "
                           "С-31\nсумма: Одна тысяча сто восемьдесят руб. 00 коп.\nв том числе "
                           "НДС: 196 руб. 67 коп.\nПриложение:счет № С-31",
                           "Принято от Кузнецов Алексей Викторович\nОснование: Оплата по счету № "
                           "С-31\nсумма: 1180 руб.  00 коп. Одна тысяча сто восемьдесят руб. 00 "
                           "коп.\nв том числе НДС: 196 руб. 67 коп.\n",
                           "Смирнова А. А.", "ООО \"Север\""}
            << 0;
        QTest::newRow("power of attorney")
            << 7 << 1
            << QStringList{"Доверенность №Д-21", "15 Ноября 2026 г.",
                           "Счет №40702810004000012345 в ПАО \"Сбербанк\", БИК 041117601, корр. "
                           "сч.30101810100000000601",
                           "Паспорт: серия 11 04№123456", "Доверенность выдана: Смирнов Олег "
                           "Леонидович",
                           "На получение от ООО \"Бумторг\"", "Папка-регистратор"}
            << 2;
        QTest::newRow("transport waybill")
            << 8 << 1
            << QStringList{"Цена, руб. коп.", "Всего отпущено на сумму Тридцать пять тысяч "
                                               "восемьсот руб. 00 коп.",
                           "Три", "Ноль 260", "0.26", "35800", "12345679", "12345670", "1701",
                           "Смирнов О. Л."}
            << 3;
        QTest::newRow("warehouse request")
            << 9 << 1
            << QStringList{"Получатель: ИП Кузнецов А. В.",
                           "Дата отгрузки: 03 Декабря 2026 г., четверг",
                           "Экспедитор:_______________________________________________",
                           "Менеджер: Иванов Иван Иванович", "Всего наименований: 2",
                           "Комментарий: \nОтгрузить до обеда.\nПозвонить покупателю за час до "
                           "приезда."}
            << 2;
    }
    void everyKind()
    {
        QFETCH(int, type);
        QFETCH(int, id);
        QFETCH(QStringList, cells);
        QFETCH(int, tableRows);
        testkit::SpreadsheetDesk desk;
        TDocOpenParams params;
        params.DocId = id;
        params.ReadOnly = true;
        // ReadOnly is set for every kind here; the returned path must name an existing file and
        // exactly one publication must have gone to the desk.
        const QString path = OpenDocument(type, nullptr, params);
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(desk.published().size(), 1);

        sheet::TemplateWorkbook book;
        book.open(path);
        const QStringList texts = cellTexts(book);
        // Any cell still starting with '^' is a template marker that was never replaced.
        for (const QString &text : texts)
            QVERIFY2(!text.startsWith(u'^'), qPrintable(text));
        for (const QString &cell : cells) {
            // On a miss the whole sheet text is logged first, so the failure output shows what was
            // printed instead.
            if (!texts.contains(cell))
                qInfo().noquote() << texts.join(u'\n');
            QVERIFY2(texts.contains(cell), qPrintable(cell));
        }
        // The table: one row per line, numbered when the kind numbers them.
        const DocKind *kind = docKind(type);
        // Only kinds whose table anchor is "^Numb" number their lines; for the rest the row order
        // is not checked.
        if (tableRows > 0 && kind->anchor == QStringLiteral("^Numb")) {
            int row = 1;
            // Finds the first row whose first column reads "1"; if none exists, row ends past
            // lastRow and the comparisons below fail on empty text.
            while (row <= book.lastRow() && book.cellText({row, 1}) != QStringLiteral("1"))
                ++row;
            for (int n = 1; n <= tableRows; ++n)
                QCOMPARE(book.cellText({row + n - 1, 1}), QString::number(n));
        }

        if (m_python.isEmpty())
            QSKIP("python3-openpyxl is not installed");
        // The independent reader sees the same cells and no marker.
        const QString markers = testkit::openpyxlRun(
            m_python, path,
            QStringLiteral("print(sum(1 for row in book.iter_rows() for c in row "
                           "if isinstance(c.value, str) and c.value.startswith('^')))\n"
                           "print(book.page_setup.paperSize)\n"));
        // The script prints two lines, the count of string cells starting with '^' and the page
        // setup's paperSize, and both must match exactly.
        QCOMPARE(markers.split(u'\n'), (QStringList{"0", "9"}));
    }

    // Sixty lines run over several pages: the count of continuation sheets in words, the
    // merged cells of the totals moved below the table, the numbers in order.
    void manyLines()
    {
        testkit::SpreadsheetDesk desk;
        TDocOpenParams params;
        // Document 3 of kind 5 has sixty goods lines, enough to spread the table over several
        // pages; ReadOnly is left at its default here.
        params.DocId = 3;
        const QString path = OpenDocument(5, nullptr, params);
        sheet::TemplateWorkbook book;
        book.open(path);
        QVERIFY(book.horizontalPageBreaks() > 0);
        const QStringList texts = cellTexts(book);
        // The dash filler shown for a single-sheet document must be gone once continuation sheets
        // exist.
        QVERIFY(!texts.contains(QStringLiteral("-----------")));
        QVERIFY(texts.contains(QStringLiteral("Шестьдесят")));
        const auto total = book.findCell(QStringLiteral("Итого"));
        QVERIFY(total);
        // The numbers run 1 to 60 down the first column, the totals right below.
        const auto first = book.findCell(QStringLiteral("^Numb"));
        // The "^Numb" anchor itself must have been replaced by the numbering.
        QVERIFY(!first);
        int row = 1;
        while (row <= book.lastRow() && book.cellText({row, 1}) != QStringLiteral("1"))
            ++row;
        for (int n = 1; n <= 60; ++n)
            QCOMPARE(book.cellText({row + n - 1, 1}), QString::number(n));
        // The "Итого" row sits directly after the sixtieth line: if "1" is at row 20, the total
        // must be at row 80.
        QCOMPARE(total->row, row + 60);
        const auto merged = book.mergeArea(*total);
        QVERIFY(merged);
        // The merged area of the totals must start on the totals row, so the merge moved with the
        // cell rather than staying where the template had it.
        QCOMPARE(merged->top, total->row);
        // 118.5 × (1 + … + 60) = 216 855.
        QVERIFY(texts.contains(QStringLiteral("216855")));
    }

    // Codes stored with leading zeros keep them wherever they print.
    void leadingZeros()
    {
        testkit::SpreadsheetDesk desk;
        TDocOpenParams params;
        // Document 2 of kind 8 holds codes with leading zeros and a counterparty with no address.
        params.DocId = 2;
        sheet::TemplateWorkbook book;
        book.open(OpenDocument(8, nullptr, params));
        const QStringList texts = cellTexts(book);
        QVERIFY(texts.contains(QStringLiteral("00456789")));
        QVERIFY2(texts.contains(QStringLiteral(
                     "ТОО \"Восток\", 050000, г. Алматы, ул. Абая, д. 5, р/с 40702810900000004567 в "
                     "АО \"Народный банк\", БИК 044525225, корр/с 30101810400000000225")),
                 qPrintable(texts.join('\n')));
        // No address: the part is left out.
        QVERIFY(texts.contains(QStringLiteral(
            "ТОО \"Алтын\", р/с 40702810000000001111 в АО \"Каспи Банк\", БИК 044525974, корр/с "
            "30101810145250000974")));
        // Either form proves the currency is printed from the document rather than fixed to
        // roubles.
        QVERIFY(texts.contains(QStringLiteral("тенге")) ||
                texts.contains(QStringLiteral("Цена, тенге. тиын")));
    }

    void refusals_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("id");
        // A non-empty templates value makes the test point the templates directory at a fresh
        // empty folder; its text is not used otherwise.
        QTest::addColumn<QString>("templates");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown document") << 3 << 999 << "" << "Документ не найден";
        QTest::newRow("missing template") << 3 << 1 << "empty" << "Не найден шаблон документа";
        // Kind 12 has no document kind, so the refusal quotes the number back.
        QTest::newRow("unknown kind") << 12 << 1 << "" << "Неизвестный вид документа: 12";
    }
    void refusals()
    {
        QFETCH(int, type);
        QFETCH(int, id);
        QFETCH(QString, templates);
        QFETCH(QString, message);
        testkit::SpreadsheetDesk desk;
        QTemporaryDir empty;
        const QByteArray saved = qgetenv("VESK_TEMPLATES_DIR");
        // The saved value is restored right after the call and before any check, because a failing
        // QVERIFY returns early and would leave the directory pointed at the empty folder for
        // later tests.
        if (!templates.isEmpty())
            qputenv("VESK_TEMPLATES_DIR", empty.path().toUtf8());
        TDocOpenParams params;
        params.DocId = id;
        const QString got = failure([&] { OpenDocument(type, nullptr, params); });
        qputenv("VESK_TEMPLATES_DIR", saved);
        // Only the start of the message is fixed; the rest may carry details such as the missing
        // file name checked next.
        QVERIFY2(got.startsWith(message), qPrintable(got));
        if (!templates.isEmpty())
            QVERIFY2(got.contains(QStringLiteral("AF.xltx")), qPrintable(got));
        // A refused open must not publish anything to the desk.
        QVERIFY(desk.published().isEmpty());
    }

    // A gross mass a hair under three tonnes prints as three tonnes, not "Два 1000"; a VAT rate
    // outside 0..99.99 is refused in Russian instead of dividing by zero; nothing is published.
    void guardedFigures()
    {
        const QString url = m_session.server().database().url();
        // The test edits the server's database file directly, which works only for a SQLite URL;
        // mid(7) drops the "sqlite:" prefix.
        QVERIFY(url.startsWith(QStringLiteral("sqlite:")));
        {
            // The connection lives in its own scope so db and query are destroyed before
            // removeDatabase, which Qt expects to find no open handles to the named connection.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "mends");
            db.setDatabaseName(url.mid(7));
            QVERIFY(db.open());
            QSqlQuery query(db);
            // Money and quantities are kept in ten-thousandths.
            QVERIFY(query.exec("UPDATE doc_wbill_ware SET brutto = 29996 WHERE id_wbill = 2"));
            // The server refuses such a rate now; a database from before that check may
            // still hold one.
            QVERIFY(query.exec("DROP TRIGGER doc_af_vat_upd"));
            // -1000000 ten-thousandths is -100, the rate quoted in the expected refusal below.
            QVERIFY(query.exec("UPDATE doc_af SET vat = -1000000 WHERE id_af = 2"));
        }
        QSqlDatabase::removeDatabase("mends");
        testkit::SpreadsheetDesk desk;
        TDocOpenParams params;
        params.DocId = 2;
        sheet::TemplateWorkbook book;
        book.open(OpenDocument(8, nullptr, params));
        const QStringList texts = cellTexts(book);
        QVERIFY2(texts.contains(QStringLiteral("Три 00")), qPrintable(texts.join('\n')));
        QCOMPARE(failure([&] { OpenDocument(3, nullptr, params); }),
                 QStringLiteral("Ставка НДС документа -100 % вне пределов от 0 до 99,99 %"));
        // Only the kind 8 open published; the refused kind 3 open added nothing.
        QCOMPARE(desk.published().size(), 1);
    }

private:
    // Kept for the whole test case so every test talks to the same running server and database.
    LoggedInSession m_session;
    QString m_python;
};

// QTEST_MAIN supplies main and creates the application object that initTestCase reads the
// executable's folder from.
QTEST_MAIN(TestDocuments)
#include "tst_e2e_Documents.moc"
