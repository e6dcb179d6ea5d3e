// Saving and loading an exchange file of 100,000 archive-like rows of 100 fields (integers,
// floats, decimals, booleans, texts, dates, a share of nulls) with a small change log.
// Prints the time of each step and the growth of the process's peak memory beside the size of
// the column store the rows live in. Loading runs in a fresh child process, so what the save
// left behind in the allocator does not hide the load's own peak.
// Usage: bench_packetfile [rows]   (default 100000)

#include "ClientDataSet.h"
#include "Field.h"
#include "LocalTimeZone.h"
#include "RowStore.h"
#include "ServerConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

using namespace vesk;

namespace {

constexpr int Columns = 100;

FieldType typeOf(int column)
{
    static const FieldType cycle[] = {FieldType::Integer, FieldType::Float,    FieldType::String,
                                      FieldType::Decimal, FieldType::DateTime, FieldType::Integer,
                                      FieldType::Decimal, FieldType::String,   FieldType::Boolean,
                                      FieldType::DateTime};
    return cycle[column % 10];
}

QList<FieldDef> archiveFields()
{
    QList<FieldDef> fields;
    for (int c = 0; c < Columns; ++c) {
        const FieldType type = typeOf(c);
        fields << FieldDef{QStringLiteral("f%1").arg(c), type, type == FieldType::String ? 100 : 0};
    }
    return fields;
}

void fillRow(RowStore &store, int row, int n)
{
    static const char *const names[] = {"ООО Ромашка", "ИП Сидоров", "АО Вектор",
                                        "ЗАО Лотос",   "ООО Берёза", "Склад №1"};
    const QDateTime day(QDate(2020, 1, 1).addDays(n % 2000), QTime(n % 24, n % 60, n % 59));
    for (int c = 0; c < Columns; ++c) {
        if ((n + c) % 11 == 0)
            continue; // a null
        switch (typeOf(c)) {
        case FieldType::Integer:
            store.setInteger(row, c, qint64(n) * (c + 1));
            break;
        case FieldType::Float:
            store.setFloat(row, c, double(n) / (c + 1));
            break;
        case FieldType::Decimal:
            store.setInteger(row, c, qint64(n % 100000) * 137 + c);
            break;
        case FieldType::Boolean:
            store.setInteger(row, c, n % 2);
            break;
        case FieldType::DateTime:
            store.setInteger(row, c, RowStore::localMSecs(day.addSecs(c * 3600)));
            break;
        default:
            if (c % 10 == 7) // few distinct texts, as warehouses or currencies
                store.setText(row, c, QStringLiteral("Склад №%1").arg((n + c) % 40));
            else
                store.setText(row, c,
                              QStringLiteral("%1 %2")
                                  .arg(QString::fromUtf8(names[(n + c) % 6]))
                                  .arg(n % 9973));
            break;
        }
    }
}

// Hands the generated rows to the dataset as a server answer would, straight into its store.
class GeneratedConnection : public ServerConnection
{
public:
    explicit GeneratedConnection(int rows) : m_rows(rows) {}

    qint64 storeBytes = 0;

    ColumnPacket openColumns(const QString &, const QList<Param> &params,
                             const StoreFactory &makeStore) override
    {
        ColumnPacket packet;
        packet.fields = archiveFields();
        packet.params = params;
        packet.store = makeStore(packet.fields);
        packet.store->reserve(m_rows);
        for (int n = 0; n < m_rows; ++n)
            fillRow(*packet.store, packet.store->appendRow(), n);
        storeBytes = packet.store->byteSize();
        return packet;
    }
    DataPacket openProvider(const QString &, const QList<Param> &) override { return {}; }
    ApplyResult applyUpdates(const QString &, const QList<Param> &,
                             const QList<DeltaRow> &) override
    {
        return {};
    }
    QVariant call(const QString &, QVariantList &) override { return {}; }

private:
    int m_rows;
};

// The peak resident size is set back to the present one, so the next reading is the peak of
// what runs in between.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

qint64 statusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// A few changes of each kind, as an export edited before saving would carry.
void editSome(ClientDataSet &ds)
{
    for (int i = 0; i < 30; ++i) {
        ds.setRecNo(1 + i * 997);
        if (i % 3 == 0) {
            ds.deleteRecord();
            continue;
        }
        if (i % 3 == 1) {
            ds.edit();
            ds.field(2)->setValue(QStringLiteral("изменено %1").arg(i));
        } else {
            ds.append();
            ds.field(0)->setValue(-i);
        }
        ds.post();
    }
}

int loadChild(const QString &path)
{
    const qint64 rssBefore = statusKb("VmRSS:");
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    ClientDataSet ds;
    ds.loadFromFile(path);
    const qint64 ms = timer.elapsed();
    std::printf("load %lld ms; %d rows, %d changes; loaded column store %.1f MB; peak memory "
                "grew by %.1f MB\n",
                ms, ds.recordCount(), ds.changeCount(), double(ds.storeByteSize()) / 1e6,
                double(statusKb("VmHWM:") - rssBefore) / 1e3);

    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    cacheLocalTimeZone();
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--load") == 0)
        return loadChild(QString::fromLocal8Bit(argv[2]));
    const int rows = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 100000;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.ads"));
    GeneratedConnection connection(rows);
    ClientDataSet ds;
    ds.setConnection(&connection);
    ds.setProviderName(QStringLiteral("dsBench"));
    ds.open();
    editSome(ds);

    const qint64 rssBefore = statusKb("VmRSS:");
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    ds.saveToFile(path);
    const qint64 saveMs = timer.elapsed();
    const qint64 savePeakKb = statusKb("VmHWM:") - rssBefore;
    std::printf("%d rows x %d fields: column store %.1f MB, file %.1f MB\n", rows, Columns,
                double(connection.storeBytes) / 1e6, double(QFileInfo(path).size()) / 1e6);
    std::printf("save %lld ms; peak memory grew by %.1f MB\n", saveMs, double(savePeakKb) / 1e3);
    std::fflush(stdout);

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--load"), path});
    child.waitForFinished(-1);
    return child.exitCode();
}
