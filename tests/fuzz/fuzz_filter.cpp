// Filter texts as a user or a saved layout may give them: parsed against a few fields of every
// type and, when accepted, evaluated over rows holding ordinary values and Nulls.
#include "Decimal.h"
#include "FilterExpression.h"
#include "FuzzDriver.h"
#include "RowStore.h"

#include <QDateTime>

using namespace vesk;
using namespace vesk::fuzz;

namespace {

// The parser and the row store share this list, so the column indexes in makeRows follow its
// order. It holds one field of each type a filter can compare, and Name is limited to 50.
const QList<FieldDef> fields{{QStringLiteral("id"), FieldType::Integer},
                             {QStringLiteral("Name"), FieldType::String, 50},
                             {QStringLiteral("Summ"), FieldType::Float},
                             {QStringLiteral("Amount"), FieldType::Decimal},
                             {QStringLiteral("OperVid"), FieldType::Integer},
                             {QStringLiteral("CheckDate"), FieldType::DateTime},
                             {QStringLiteral("Flag"), FieldType::Boolean}};

// Builds three rows: two with ordinary values, including a negative Decimal and non-ASCII text
// with a quote, and one whose every column is Null, so each comparison is also tried against Null.
RowStore makeRows()
{
    RowStore rows(fields);
    const QList<QVariantList> values{
        {1, QStringLiteral("abc"), 10.0, QVariant::fromValue(Decimal::fromInt(5)), 201,
         QDateTime(QDate(2026, 2, 1), QTime(18, 30)), true},
        {2, QStringLiteral("Лист o'neil"), -0.5, QVariant::fromValue(Decimal::fromUnits(-12345)),
         1, QDateTime(QDate(1999, 12, 31), QTime(0, 0)), false},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}};
    for (const QVariantList &row : values) {
        const int at = rows.appendRow();
        for (int c = 0; c < row.size(); ++c)
            rows.setValue(at, c, row.at(c));
    }
    return rows;
}

Outcome feed(const QByteArray &input)
{
    // Built once and reused by every run, which keeps the setup of the rows out of each input's
    // cost.
    static const RowStore rows = makeRows();
    // The lowest bit of the first byte chooses the case handling, so the same text is tried both
    // ways. An empty input is case-sensitive, and a first byte of 0x41 is odd, so that input is
    // case-insensitive.
    const bool caseInsensitive = !input.isEmpty() && (uchar(input.at(0)) & 1);
    FilterExpression expression(QString::fromUtf8(input), fields, caseInsensitive);
    // The result of matches is not checked. Only evaluating the expression over each row, the
    // all-Null row included, matters here, and every input that gets this far counts as accepted.
    for (int row = 0; row < rows.rowCount(); ++row)
        expression.matches(rows, row);
    return Outcome::Accepted;
}

} // namespace

int main(int argc, char *argv[])
{
    // Seeds are well-formed filters using each construct. The dictionary adds keywords, operators,
    // quote and wildcard characters, field names, oversized numbers and deep nesting for the
    // mutator to splice in.
    const Target target{
        "filter",
        {"(1=1) AND (OperVid<>201) AND (CheckDate IS NULL OR OperVid=201)",
         "Amount>0 AND id=5", "Name LIKE '%AB%' OR UPPER(Name)='AB'",
         "CheckDate>='01.02.2026' AND CheckDate<'02.02.2026 10:00'",
         "NOT ([Flag] = TRUE) OR LOWER(Name) LIKE 'ли_т%'", "Summ <= -1.25 OR Amount IS NOT NULL",
         "Name NOT LIKE 'a%'"},
        {" AND ", " OR ", " NOT ", "(", ")", "'", "%", "_", "=", "<>", "<=", ">=", " IS NULL",
         " IS NOT NULL", " LIKE ", "UPPER(", "LOWER(", "TRUE", "FALSE", "[", "]", "Name",
         "CheckDate", "Amount", "'31.12.2026 23:59:59'", "9999999999999999999999", "1e308",
         "((((((((((", "\xd0\x9b"},
        feed};
    return runFuzzer(argc, argv, target);
}
