/*
 * Drives a ClientDataSet's local filter with condition texts and checks which rows stay visible,
 * by walking the dataset and joining its id column. Before each test, init() reloads a fixed
 * five-row packet with filtering off and case-sensitive matching, so no filter or flag carries
 * over from the previous row. filters() sets the case flag and the text before switching filtering
 * on. mistakes() first installs a known filter, then expects a bad text to throw a VeskError that
 * names a position, and checks that the old filter still applies. The last two tests cut one long
 * text at every length and combine a text filter with a record handler.
 */
#include "ClientDataSet.h"
#include "VeskError.h"

#include <QTest>

using namespace vesk;

// Filter texts evaluated through a dataset's local filter: which rows stay visible.
class tst_FilterExpression : public QObject
{
    Q_OBJECT

private:
    // The single dataset every test works on; only init() resets its rows and flags.
    ClientDataSet m_ds;

    // Walks first() to eof(), so the cursor ends past the last visible row; with filtering on,
    // only passing rows are visited, giving for example "1,3,5", and an empty string when none
    // pass.
    QString visibleIds()
    {
        QStringList ids;
        for (m_ds.first(); !m_ds.eof(); m_ds.next())
            ids << m_ds.fieldByName(QStringLiteral("id"))->asString();
        return ids.join(u',');
    }

private Q_SLOTS:
    void init()
    {
        DataPacket p;
        // One column per comparison kind (integer, string, float, decimal, datetime, boolean), so
        // each operator has a column to act on.
        p.fields = {{"id", FieldType::Integer},       {"Name", FieldType::String, 50},
                    {"Summ", FieldType::Float},       {"Amount", FieldType::Decimal},
                    {"OperVid", FieldType::Integer},  {"CheckDate", FieldType::DateTime},
                    {"Flag", FieldType::Boolean}};
        // Two moments on the same day and one on the next, so day ranges and time-of-day bounds
        // can be told apart.
        const QDateTime feb1(QDate(2026, 2, 1), QTime(0, 0));
        const QDateTime feb1Late(QDate(2026, 2, 1), QTime(18, 30));
        const QDateTime feb2(QDate(2026, 2, 2), QTime(9, 0));
        // Nulls are spread across columns: Amount and Flag in row 3, CheckDate in rows 2 and 5,
        // Name in row 4, so null handling shows up in most conditions.
        p.rows = {
            {1, "abc", 10.0, QVariant::fromValue(Decimal::fromInt(5)), 1, feb1, true},
            {2, "ABD", 9.995, QVariant::fromValue(Decimal::fromUnits(12345)), 201, QVariant(),
             false},
            {3, "xyz o'neil", 10.005, QVariant(), 2, feb1Late, QVariant()},
            {4, QVariant(), 10.01, QVariant::fromValue(Decimal::fromInt(-1)), 201, feb2, true},
            {5, "Лист", 0.0, QVariant::fromValue(Decimal::fromInt(0)), 4, QVariant(), false},
        };
        // Closing, then clearing the filter switch and the case flag before loading, keeps each
        // test independent of whatever filter state the previous one left.
        m_ds.close();
        m_ds.setFiltered(false);
        m_ds.setFilterCaseInsensitive(false);
        m_ds.loadPacket(p);
    }

    void filters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<QString>("ids");

        // An empty text filters nothing out.
        QTest::newRow("empty text") << "" << false << "1,2,3,4,5";
        QTest::newRow("1=1") << "1=1" << false << "1,2,3,4,5";
        // OperVid<>201 keeps rows 1, 3 and 5; of those, only row 5 has a null CheckDate, and
        // OperVid=201 cannot hold for them, so only 5 is left.
        QTest::newRow("archive kinds and visas")
            << "(1=1) AND (OperVid<>201) AND (CheckDate IS NULL OR OperVid=201)" << false
            << "5";
        QTest::newRow("not reservations") << "(1=1) AND (OperVid<>201)" << false << "1,3,5";
        QTest::newRow("is not null") << "CheckDate IS NOT NULL" << false << "1,3,4";
        QTest::newRow("field names ignore case") << "operVID=201" << false << "2,4";
        QTest::newRow("bracketed name") << "[OperVid] = 2" << false << "3";
        // Rows 2 and 3 sit exactly on the bounds (9.995 and 10.005) and must be kept, while row 4
        // at 10.01 falls outside.
        QTest::newRow("float window")
            << "Summ>=9.995 AND Summ<=10.005" << false << "1,2,3";
        QTest::newRow("decimal compare") << "Amount>1.2" << false << "1,2";
        QTest::newRow("decimal negative") << "Amount<0" << false << "4";
        // Row 1 equals 5 and row 3 is null; a comparison with null is false even for <>, so 2,4,5
        // remain.
        QTest::newRow("null compares false") << "Amount<>5" << false << "2,4,5";
        QTest::newRow("like case-sensitive") << "Name LIKE '%AB%'" << false << "2";
        // With the case flag on, "abc" also matches '%AB%'; off, only "ABD" does.
        QTest::newRow("like case-insensitive") << "Name LIKE '%AB%'" << true << "1,2";
        QTest::newRow("like underscore") << "Name LIKE 'a_c'" << false << "1";
        // Row 1 matches 'a%' and row 4 has a null Name; NOT does not turn the null result true, so
        // that row stays hidden too.
        QTest::newRow("not like") << "Name NOT LIKE 'a%'" << false << "2,3,5";
        QTest::newRow("upper equals")
            << "Name LIKE '%AB%' OR UPPER(Name)='ABC'" << false << "1,2";
        QTest::newRow("lower like") << "LOWER(Name) LIKE 'ab%'" << false << "1,2";
        QTest::newRow("cyrillic upper") << "UPPER(Name)='ЛИСТ'" << false << "5";
        QTest::newRow("grid filter text")
            << "1=1 and (Name LIKE '%AB%' OR Name='AB' OR UPPER(Name) LIKE '%AB%' "
               "OR UPPER(Name)='AB')"
            << true << "1,2";
        // A doubled quote inside a literal stands for one quote, matching "xyz o'neil".
        QTest::newRow("quote in string") << "Name='xyz o''neil'" << false << "3";
        // With the escape, the underscore only matches itself, and no Name is literally "a_c", so
        // no row is visible.
        QTest::newRow("escaped underscore is literal")
            << "Name LIKE 'a\\_c' ESCAPE '\\'" << false << "";
        // Each LIKE carries its own ESCAPE clause, including one placed after a doubled quote; row
        // 3 is the only expected match.
        QTest::newRow("escaped quote and wildcard after escape")
            << "Name LIKE '%o''ne\\%' ESCAPE '\\' OR Name LIKE '%\\y%' ESCAPE '\\'" << false
            << "3";
        // Literals are day.month.year; the half-open range covers the whole of 1 February,
        // including row 3 at 18:30.
        QTest::newRow("date equals day")
            << "CheckDate>='01.02.2026' AND CheckDate<'02.02.2026'" << false << "1,3";
        QTest::newRow("date with time") << "CheckDate>'01.02.2026 12:00'" << false << "3,4";
        // A date without a time means midnight, so row 4 at 09:00 on 2 February is excluded.
        QTest::newRow("date up to and including")
            << "CheckDate<='02.02.2026'" << false << "1,3";
        // Row 3's null Flag compares false both here and in the next row, so it appears in
        // neither.
        QTest::newRow("boolean ticked") << "Flag<>0" << false << "1,4";
        QTest::newRow("boolean not ticked") << "Flag=0" << false << "2,5";
        // A boolean field on its own is a complete condition.
        QTest::newRow("boolean alone") << "Flag" << false << "1,4";
        QTest::newRow("not and parentheses")
            << "NOT (OperVid=201 OR OperVid=1)" << false << "3,5";
        // AND groups first: OperVid=201 AND Flag=TRUE keeps only row 4 (row 2's Flag is false),
        // then OR adds row 1.
        QTest::newRow("and binds tighter than or")
            << "OperVid=1 OR OperVid=201 AND Flag=TRUE" << false << "1,4";
        // A quoted literal is converted to the integer column's type before comparing.
        QTest::newRow("string literal as number") << "id='3'" << false << "3";
        // Every Summ exceeds -1; Amount>=-1 excludes only row 3's null.
        QTest::newRow("negative number") << "Summ>-1 AND Amount>=-1" << false << "1,2,4,5";
    }

    void filters()
    {
        QFETCH(QString, text);
        QFETCH(bool, caseInsensitive);
        QFETCH(QString, ids);
        // The case flag is set before the text, and filtering is switched on last.
        m_ds.setFilterCaseInsensitive(caseInsensitive);
        m_ds.setFilter(text);
        m_ds.setFiltered(true);
        QCOMPARE(visibleIds(), ids);
    }

    void mistakes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");

        // Positions are 1-based offsets into the text: "Nope" starts at the 15th character.
        QTest::newRow("unknown field") << "OperVid=1 AND Nope=2" << 15;
        QTest::newRow("open string") << "Name='abc" << 6;
        // 11 is one past the end of the ten-character text, where the closing parenthesis was
        // expected.
        QTest::newRow("missing parenthesis") << "(OperVid=1" << 11;
        QTest::newRow("stray parenthesis") << "OperVid=1)" << 10;
        QTest::newRow("bad character") << "OperVid=1 ; drop" << 11;
        QTest::newRow("missing operand") << "OperVid=" << 9;
        QTest::newRow("not a date") << "CheckDate>'31.02.2026'" << 11;
        QTest::newRow("text against number field") << "OperVid='abc'" << 9;
        // Position 1 points at the start of the condition whose field type does not allow LIKE.
        QTest::newRow("like on number") << "OperVid LIKE '1%'" << 1;
        QTest::newRow("lonely text field") << "Name" << 5;
        QTest::newRow("is without null") << "Name IS 5" << 9;
        QTest::newRow("escape of two characters") << "Name LIKE 'a%' ESCAPE 'ab'" << 16;
        // A position of -1 skips the position check; nesting this deep must still end in the
        // filter error and not in a crash.
        QTest::newRow("deep nesting") << QString(5000, u'(') + "1=1" + QString(5000, u')')
                                      << -1;
        QTest::newRow("deep not") << QString("NOT ").repeated(5000) + "1=1" << -1;
    }

    void mistakes()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        // A known filter that leaves only row 1, so we can see afterwards that a rejected text did
        // not replace it.
        m_ds.setFilter(QStringLiteral("OperVid=1"));
        m_ds.setFiltered(true);
        try {
            m_ds.setFilter(text);
            QFAIL("the filter text was accepted");
        } catch (const VeskError &e) {
            QVERIFY2(e.message().startsWith(u"Ошибка в условии фильтра"),
                     qPrintable(e.message()));
            // Only rows with a positive position check where the error was found.
            if (position > 0)
                QVERIFY2(e.message().contains(QStringLiteral("позиция %1)").arg(position)),
                         qPrintable(e.message()));
        }
        // The previous filter stays in force.
        QCOMPARE(m_ds.filter(), QStringLiteral("OperVid=1"));
        // Rows still follow the old filter, not just the stored text.
        QCOMPARE(visibleIds(), QStringLiteral("1"));
    }

    // Every prefix of a long valid text must either be accepted or throw a VeskError that mentions
    // a position; any other exception escapes and fails the test.
    void everyCutOfATextParsesOrFailsCleanly()
    {
        const QString text = QStringLiteral(
            "(1=1) AND NOT (Name LIKE '%a_%' OR UPPER([Name])<>'X') AND "
            "(CheckDate IS NOT NULL OR CheckDate>='01.02.2026 10:00') AND Summ<=-1.5");
        // The cut runs up to the full size, so the last iteration applies the complete text.
        for (qsizetype cut = 0; cut <= text.size(); ++cut) {
            try {
                m_ds.setFilter(text.left(cut));
                m_ds.setFiltered(true);
            } catch (const VeskError &e) {
                QVERIFY2(e.message().contains(u"позиция"), qPrintable(e.message()));
            }
        }
        // The final, complete text is valid, so it is the one left in force.
        QCOMPARE(m_ds.filter(), text);
    }

    // The text and the handler must both accept a row: OperVid<>4 drops row 5, and Summ>=10 drops
    // rows 2 (9.995) and 5 (0.0), leaving 1,3,4.
    void filterHandlerCombinesWithText()
    {
        m_ds.setFilter(QStringLiteral("OperVid<>4"));
        m_ds.setOnFilterRecord([](ClientDataSet &ds) {
            return ds.fieldByName(QStringLiteral("Summ"))->asFloat() >= 10;
        });
        m_ds.setFiltered(true);
        QCOMPARE(visibleIds(), QStringLiteral("1,3,4"));
        // Switching filtering off disables the handler as well as the text.
        m_ds.setFiltered(false);
        QCOMPARE(visibleIds(), QStringLiteral("1,2,3,4,5"));
        // init() does not reset the handler, so it is cleared here to keep it out of later tests.
        m_ds.setOnFilterRecord({});
    }
};

QTEST_GUILESS_MAIN(tst_FilterExpression)
#include "tst_FilterExpression.moc"
