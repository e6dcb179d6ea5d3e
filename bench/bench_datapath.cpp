// The open path of an archive-like answer at 100,000 and 1,000,000 rows of 100 fields: rows
// read from a real SQLite file through the server's cursor, written as answer frames, decoded
// by the workstation into a column store. Printed beside the sqlite3 command-line tool running
// the same SELECT on the same file into /dev/null, with the ratio; and the memory figures.
// Usage: bench_datapath [rows...]   (default 100000)

#include "AnswerStream.h"
#include "Database.h"
#include "Frame.h"
#include "LocalTimeZone.h"
#include "RowStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

using namespace vesk;
using namespace vesk::server;

namespace {

// Each column's type and its SQL expression are both chosen by column % 5, so the 100 columns hold
// 20 of each of the five types.
constexpr int Columns = 100;

// The cycle order must match the case order in expressionOf, so that the value SQLite produces
// fits the declared type; for example, column 7 gives 7 % 5 = 2, which is String here and the text
// expression there.
FieldType typeOf(int column)
{
    static const FieldType cycle[] = {FieldType::Integer, FieldType::Float, FieldType::String,
                                      FieldType::Decimal, FieldType::DateTime};
    return cycle[column % 5];
}

QString expressionOf(int column)
{
    switch (column % 5) {
    // Column 5, for example, gives "i * 6"; the Float case divides by a literal ending in ".0" so
    // SQLite does floating division rather than integer division.
    case 0: return QStringLiteral("i * %1").arg(column + 1);
    case 1: return QStringLiteral("i / %1.0").arg(column + 1);
    // The remainder by 9973 makes the text repeat, so the same strings recur through the table.
    case 2: return QStringLiteral("'Контрагент ' || (i % 9973)");
    // No arg() is applied, so the replace leaves "(i % 100000) * 137": an integer that feeds the
    // Decimal column.
    case 3: return QStringLiteral("(i %% 100000) * 137").replace(QStringLiteral("%%"), "%");
    default:
        // The dates fall from 2020-01-01 to 1999 days later, with up to 86399 seconds added and a
        // fixed ".000" for milliseconds.
        return QStringLiteral("strftime('%Y-%m-%d %H:%M:%S.000', '2020-01-01', "
                              "'+' || (i % 2000) || ' days', '+' || (i % 86400) || ' seconds')");
    }
}

// ru_maxrss is the process's peak so far, in kilobytes on Linux, and it never drops; for the
// second and later counts, the growth printed is only what rises above earlier peaks.
long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char *argv[])
{
    cacheLocalTimeZone();
    QCoreApplication app(argc, argv);
    // Each argument is a row count, and text that is not a number becomes 0.
    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts << QString::fromLatin1(argv[i]).toInt();
    if (counts.isEmpty())
        counts << 100000;
    QTemporaryDir dir;
    QList<FieldDef> fields;
    QList<FieldType> types;
    QStringList columns, expressions;
    for (int c = 0; c < Columns; ++c) {
        // The four lists are built in the same order, so index c names the same column in each.
        fields << FieldDef{QStringLiteral("f%1").arg(c), typeOf(c)};
        types << typeOf(c);
        columns << QStringLiteral("f%1").arg(c);
        expressions << expressionOf(c);
    }
    // f0 is i * 1, so ordering by it returns the rows in the order they were generated.
    const QString select = QStringLiteral("SELECT %1 FROM arc ORDER BY f0").arg(columns.join(", "));
    for (const int count : counts) {
        const QString path = dir.filePath(QStringLiteral("arc%1.sqlite").arg(count));
        DatabaseUrl url;
        url.kind = DatabaseUrl::Kind::Sqlite;
        url.path = path;
        {
            Database db(url);
            db.exec(QStringLiteral("CREATE TABLE arc (%1)").arg(columns.join(", ")));
            db.exec(QStringLiteral("INSERT INTO arc WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                   "SELECT i + 1 FROM n WHERE i < %1) SELECT %2 FROM n")
                        .arg(count)
                        .arg(expressions.join(", ")));
        }
        // The tool's time includes starting the sqlite3 process, not only the query.
        QElapsedTimer timer;
        timer.start();
        QProcess cli;
        cli.setStandardOutputFile(QStringLiteral("/dev/null"));
        cli.start(QStringLiteral("sqlite3"), {path, select});
        cli.waitForFinished(-1);
        const qint64 cliMs = timer.elapsed();

        const long rssBefore = peakRssKb();
        timer.restart();
        Database db(url);
        // The types list tells the cursor what type to read for each column, matching the writer's
        // fields.
        SqlRows rows = db.rows(select, {}, types);
        wire::OpenAnswerWriter out(1, fields, {}, true);
        wire::OpenAnswerReader reader(1, [](const QList<FieldDef> &f) {
            return std::make_unique<RowStore>(f);
        });
        qint64 wireBytes = 0;
        qint64 frames = 0;
        // Each frame is counted, then cut by a FrameReader as bytes off a socket would be, and
        // decoded at once, so the column store fills while the cursor is still reading.
        const auto deliver = [&](const QByteArray &frame) {
            wireBytes += frame.size();
            ++frames;
            wire::FrameReader cut;
            cut.append(frame);
            return reader.readFrame(*cut.takeFrame());
        };
        // The chunk is checked before each row and flushed with more set to true; the frame after
        // the loop passes false and is always sent, even when it holds no rows.
        while (!rows.atEnd()) {
            if (out.chunkFull())
                deliver(out.takeFrame(true));
            rows.writeRow(out);
        }
        deliver(out.takeFrame(false));
        // This time covers opening the database, reading, encoding and decoding, but not taking
        // the packet.
        const qint64 ourMs = timer.elapsed();
        ColumnPacket packet = reader.take();
        const qint64 storeBytes = packet.store->byteSize();
        // Dividing by at least 1 ms keeps a 0 ms tool run from dividing by zero.
        std::printf("%d rows x %d fields: sqlite3 %lld ms, cursor -> frames -> column store "
                    "%lld ms, ratio %.2f\n",
                    count, Columns, cliMs, ourMs, double(ourMs) / double(std::max<qint64>(1, cliMs)));
        std::printf("  %lld frames, %.1f MB on the wire (%.0f bytes per row); column store "
                    "%.1f MB; peak RSS grew by %.1f MB\n",
                    frames, wireBytes / 1e6, double(wireBytes) / count, storeBytes / 1e6,
                    (peakRssKb() - rssBefore) / 1e3);
        // Each file is removed after its run, so only one database lies on disk at a time.
        QFile::remove(path);
    }
    return 0;
}
