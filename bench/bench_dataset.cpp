// How long the archive list takes to arrive, open, sort, filter and sum at 100,000 and
// 1,000,000 rows of about a hundred fields. Rows travel as wire answers (in chunks that fit
// one frame) and are decoded before the dataset opens them. Prints one line per step.

#include "ClientDataSet.h"
#include "LocalTimeZone.h"
#include "DataSetTools.h"
#include "Message.h"
#include "ServerConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <cstdio>

using namespace vesk;

namespace {

constexpr int rowsPerMessage = 10000;
constexpr int extraFields = 90;

QList<FieldDef> archiveFields()
{
    QList<FieldDef> f = {
        {"id_Vesk_Oper", FieldType::Integer}, {"id_Oper", FieldType::Integer},
        {"OperVid", FieldType::Integer},      {"DateOper", FieldType::DateTime},
        {"CheckDate", FieldType::DateTime},   {"OrgName", FieldType::String, 255},
        {"WHName", FieldType::String, 100},   {"SummOper", FieldType::Decimal},
        {"SummSys", FieldType::Float},        {"Sended", FieldType::Boolean},
    };
    for (int i = 0; i < extraFields; ++i) {
        static const FieldType cycle[] = {FieldType::Integer, FieldType::Float,
                                          FieldType::String, FieldType::Decimal,
                                          FieldType::DateTime};
        const FieldType type = cycle[i % 5];
        f << FieldDef{QStringLiteral("Extra%1").arg(i), type,
                      type == FieldType::String ? 50 : 0};
    }
    return f;
}

QVariantList archiveRow(const QList<FieldDef> &fields, int n)
{
    static const int kinds[] = {1, 2, 4, 0, 201};
    static const char *const names[] = {"ООО Ромашка", "ИП Сидоров", "АО Вектор", "ЗАО Лотос",
                                        "ООО Берёза", "Склад №1"};
    const QDateTime day(QDate(2020, 1, 1).addDays(n % 2000), QTime(n % 24, n % 60));
    QVariantList row;
    row.reserve(fields.size());
    row << n << n * 3 << kinds[n % 5] << day
        << (n % 3 == 0 ? QVariant() : QVariant(day.addDays(1)))
        << QStringLiteral("%1 %2").arg(QString::fromUtf8(names[(n * 7) % 6])).arg(n % 9973)
        << QStringLiteral("Склад %1").arg(n % 40)
        << QVariant::fromValue(Decimal::fromUnits(qint64(n % 100000) * 137))
        << double(n % 1000) * 1.25 << (n % 2 == 0);
    for (int i = 10; i < fields.size(); ++i) {
        switch (fields[i].type) {
        case FieldType::Integer: row << n + i; break;
        case FieldType::Float: row << double(n) / (i + 1); break;
        case FieldType::String: row << QStringLiteral("текст %1").arg(n % 500 + i); break;
        case FieldType::Decimal:
            row << QVariant::fromValue(Decimal::fromUnits(qint64(n) * i));
            break;
        default: row << day; break;
        }
    }
    return row;
}

// The server side of an open: the answer of the provider cut into frames' worth of rows,
// encoded and decoded as the wire carries them.
class WireFedConnection : public ServerConnection
{
public:
    explicit WireFedConnection(int rows) : m_rows(rows) {}

    qint64 generateMs = 0;
    qint64 encodeMs = 0;
    qint64 decodeMs = 0;
    qint64 bytes = 0;

    DataPacket openProvider(const QString &, const QList<Param> &params) override
    {
        const QList<FieldDef> fields = archiveFields();
        DataPacket result;
        result.fields = fields;
        result.params = params;
        result.rows.reserve(m_rows);
        for (int start = 0; start < m_rows; start += rowsPerMessage) {
            QElapsedTimer t;
            t.start();
            wire::Response answer;
            answer.op = wire::Op::Open;
            answer.packet.fields = fields;
            for (int n = start; n < std::min(m_rows, start + rowsPerMessage); ++n)
                answer.packet.rows << archiveRow(fields, n);
            generateMs += t.restart();
            const QByteArray cbor = wire::encodeResponse(answer);
            encodeMs += t.restart();
            bytes += cbor.size();
            wire::Response decoded = wire::decodeResponse(cbor, wire::Op::Open);
            decodeMs += t.elapsed();
            for (QVariantList &row : decoded.packet.rows)
                result.rows << std::move(row);
        }
        return result;
    }
    ApplyResult applyUpdates(const QString &, const QList<Param> &,
                             const QList<DeltaRow> &) override
    {
        return {};
    }
    QVariant call(const QString &, QVariantList &) override { return {}; }

private:
    int m_rows;
};

void report(const char *step, qint64 ms, const QString &extra = {})
{
    std::printf("  %-44s %8lld ms %s\n", step, static_cast<long long>(ms),
                extra.toUtf8().constData());
    std::fflush(stdout);
}

void run(int rows)
{
    std::printf("%d rows x %d fields\n", rows, int(archiveFields().size()));
    WireFedConnection server(rows);
    ClientDataSet ds;
    ds.setConnection(&server);
    ds.setProviderName(QStringLiteral("dsVeskList"));
    ds.addParam(QStringLiteral("@RETURN_VALUE"), FieldType::Integer);

    QElapsedTimer t;
    t.start();
    ds.open();
    const qint64 total = t.elapsed();
    report("make the rows (server side)", server.generateMs);
    report("wire encode (server side)", server.encodeMs,
           QStringLiteral("(%1 MB)").arg(server.bytes / (1024 * 1024)));
    report("wire decode", server.decodeMs);
    report("open (decoded rows into the dataset)",
           total - server.generateMs - server.encodeMs - server.decodeMs);

    t.restart();
    SortClientDataSet(ds, QStringLiteral("OrgName"));
    report("sort by OrgName (text, case-insensitive)", t.elapsed());
    t.restart();
    SortClientDataSet(ds, QStringLiteral("OrgName"));
    report("sort by OrgName descending", t.elapsed());

    t.restart();
    ds.setFilter(QStringLiteral(
        "(1=1) AND (OperVid<>201) AND (CheckDate IS NULL OR OperVid=201)"));
    ds.setFiltered(true);
    report("filter kinds and visas", t.elapsed(),
           QStringLiteral("(%1 rows visible)").arg(ds.recordCount()));

    t.restart();
    const QVariant summ = ds.sum(QStringLiteral("SummOper"));
    const QVariant sys = ds.sum(QStringLiteral("SummSys"));
    report("sum SummOper + SummSys", t.elapsed(),
           QStringLiteral("(%1; %2)").arg(summ.value<Decimal>().toString())
               .arg(sys.toDouble(), 0, 'f', 2));

    t.restart();
    ds.setFiltered(false);
    ds.setFilterCaseInsensitive(true);
    ds.setFilter(QStringLiteral("OrgName LIKE '%ромашка 1%'"));
    t.restart();
    ds.setFiltered(true);
    report("filter LIKE, case-insensitive", t.elapsed(),
           QStringLiteral("(%1 rows visible)").arg(ds.recordCount()));
}

} // namespace

int main(int argc, char **argv)
{
    cacheLocalTimeZone();
    QCoreApplication app(argc, argv);
    registerDecimalType();
    QList<int> sizes = {100000, 1000000};
    if (argc > 1)
        sizes = {QString::fromLocal8Bit(argv[1]).toInt()};
    for (int rows : sizes)
        run(rows);
    return 0;
}
