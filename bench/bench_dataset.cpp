// How long the archive list takes to arrive, open, sort, filter and sum at 100,000 and
// 1,000,000 rows of about a hundred fields. Rows travel as the frames of a streamed open
// answer and are decoded straight into the dataset's column store, as from a real server.
// Prints one line per step.

#include "ClientDataSet.h"
#include "LocalTimeZone.h"
#include "DataSetTools.h"
#include "AnswerStream.h"
#include "Frame.h"
#include "RowStore.h"
#include "ValueCodec.h"
#include "ServerConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <cstdio>

using namespace vesk;

namespace {

// The ten named fields plus these 90 make 100 fields per row.
constexpr int extraFields = 90;

QList<FieldDef> archiveFields()
{
    // The extra fields take their type by i % 5, and only the strings get a size (50).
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

// Every value is derived from n, so runs repeat exactly; the first ten values must stay in the
// order of the named fields, and the rest follow each field's type.
QVariantList archiveRow(const QList<FieldDef> &fields, int n)
{
    static const int kinds[] = {1, 2, 4, 0, 201};
    static const char *const names[] = {"ООО Ромашка", "ИП Сидоров", "АО Вектор", "ЗАО Лотос",
                                        "ООО Берёза", "Склад №1"};
    // For example, n = 2001 gives 2020-01-01 plus 1 day, at 09:21 (2001 % 24 = 9, 2001 % 60 = 21).
    const QDateTime day(QDate(2020, 1, 1).addDays(n % 2000), QTime(n % 24, n % 60));
    QVariantList row;
    row.reserve(fields.size());
    // CheckDate is null when n % 3 == 0; since 7 ≡ 1 (mod 6), the name is chosen by n % 6.
    row << n << n * 3 << kinds[n % 5] << day
        << (n % 3 == 0 ? QVariant() : QVariant(day.addDays(1)))
        << QStringLiteral("%1 %2").arg(QString::fromUtf8(names[(n * 7) % 6])).arg(n % 9973)
        << QStringLiteral("Склад %1").arg(n % 40)
        << QVariant::fromValue(Decimal::fromUnits(qint64(n % 100000) * 137))
        << double(n % 1000) * 1.25 << (n % 2 == 0);
    // The loop starts at 10 because the ten named values are already in the row.
    for (int i = 10; i < fields.size(); ++i) {
        switch (fields[i].type) {
        case FieldType::Integer: row << n + i; break;
        case FieldType::Float: row << double(n) / (i + 1); break;
        case FieldType::String: row << QStringLiteral("текст %1").arg(n % 500 + i); break;
        case FieldType::Decimal:
            row << QVariant::fromValue(Decimal::fromUnits(qint64(n) * i));
            break;
        // DateTime is the only type left in the cycle, so it takes the default case.
        default: row << day; break;
        }
    }
    return row;
}

// The server side of an open: the provider's rows written as answer frames, each frame decoded
// into the column store as the workstation does when it arrives.
class WireFedConnection : public ServerConnection
{
public:
    explicit WireFedConnection(int rows) : m_rows(rows) {}

    // These counters add up across opens and are never reset; run reads them after its single
    // open.
    qint64 generateNs = 0;
    qint64 encodeNs = 0;
    qint64 decodeNs = 0;
    qint64 bytes = 0;

    // Rows are written one at a time, and each full chunk is decoded into the store from makeStore
    // straight away, so the answer never sits whole as bytes; the provider name is not used.
    ColumnPacket openColumns(const QString &, const QList<Param> &params,
                             const StoreFactory &makeStore) override
    {
        const QList<FieldDef> fields = archiveFields();
        wire::OpenAnswerWriter out(1, fields, params, true);
        wire::OpenAnswerReader reader(1, makeStore);
        // Times in nanoseconds: one row takes far less than the millisecond of restart().
        QElapsedTimer t;
        t.start();
        qint64 last = 0;
        // lap returns the nanoseconds since the previous lap and moves the mark; a bare lap()
        // discards the gap before a phase, so each phase adds only its own time.
        const auto lap = [&t, &last] {
            const qint64 now = t.nsecsElapsed();
            return now - std::exchange(last, now);
        };
        const auto deliver = [&](bool more) {
            lap();
            const QByteArray frame = out.takeFrame(more);
            encodeNs += lap();
            bytes += frame.size();
            wire::FrameReader cut;
            cut.append(frame);
            reader.readFrame(*cut.takeFrame());
            decodeNs += lap();
        };
        // The chunk is tested before a row is begun, so the frame taken holds only finished rows.
        for (int n = 0; n < m_rows; ++n) {
            if (out.chunkFull())
                deliver(true);
            lap();
            const QVariantList row = archiveRow(fields, n);
            generateNs += lap();
            out.beginRow();
            for (const QVariant &value : row)
                wire::writeValue(out.cbor(), value);
            out.endRow();
            encodeNs += lap();
        }
        deliver(false);
        // take() follows the final frame, which carries more set to false.
        return reader.take();
    }
    DataPacket openProvider(const QString &provider, const QList<Param> &params) override
    {
        return toDataPacket(openColumns(provider, params, [](const QList<FieldDef> &f) {
            return std::make_unique<RowStore>(f);
        }));
    }
    // An empty result is returned here and in call, because this connection serves only opens.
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
    // The step name is padded to 44 characters; the flush makes each line appear as its step ends,
    // even when stdout is piped.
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
    // The rows are made, encoded and decoded in this thread inside open(), so "the rest" is the
    // total minus those three; each is truncated to whole milliseconds.
    const qint64 total = t.elapsed();
    const qint64 generateMs = server.generateNs / 1000000;
    const qint64 encodeMs = server.encodeNs / 1000000;
    const qint64 decodeMs = server.decodeNs / 1000000;
    report("make the rows (server side)", generateMs);
    report("wire encode (server side)", encodeMs,
           QStringLiteral("(%1 MB)").arg(server.bytes / (1024 * 1024)));
    report("wire decode into the column store", decodeMs);
    report("open (the rest)", total - generateMs - encodeMs - decodeMs);

    t.restart();
    SortClientDataSet(ds, QStringLiteral("OrgName"));
    report("sort by OrgName (text, case-insensitive)", t.elapsed());
    t.restart();
    SortClientDataSet(ds, QStringLiteral("OrgName"));
    report("sort by OrgName descending", t.elapsed());

    t.restart();
    // The filter reduces to OperVid <> 201 AND CheckDate IS NULL, which keeps n % 5 != 4 and n % 3
    // == 0: 4 of every 15 rows. With 100,000 rows, that is 6666 × 4 + 3 = 26,667.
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
    // The timer is restarted after the filter text is set, so only switching the filter on is
    // timed.
    t.restart();
    // With case ignored, '%ромашка 1%' matches names such as "ООО Ромашка 1" and "ООО Ромашка 15".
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
    // A single argument replaces both default sizes.
    if (argc > 1)
        sizes = {QString::fromLocal8Bit(argv[1]).toInt()};
    for (int rows : sizes)
        run(rows);
    return 0;
}
