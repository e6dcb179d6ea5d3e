#pragma once

#include "DataPacket.h"

#include <QDateTime>
#include <QList>
#include <QVariantList>
#include <optional>

namespace vesk::server {

class Database;

// The state of one warehouse over a period as the tree of its business's goods categories:
// one row per category and one per goods item under its category. Goods rows carry the
// opening, incoming, outgoing and closing quantities and sums, the average price and the
// open reserve; category rows the sums of everything below them.
//
// Everything comes from the maintained balances and their turnover; only the movements dated
// outside the period are read, so a report over the whole history costs as much with a
// million movements behind it as with a thousand. One statement reads it all, so the report
// is one consistent picture even while others save.
class WarehouseState
{
public:
    struct Request
    {
        qint64 warehouse = 0;
        bool showZero = false;         // also goods without stock or reserve, empty categories
        std::optional<QDateTime> from; // none: from the beginning
        std::optional<QDateTime> to;   // none: up to now and beyond
    };

    // The fields of the rows, in order.
    static QList<FieldDef> fields();
    // The rows: categories before what they hold, each level by name. No rows for an unknown
    // warehouse.
    static QList<QVariantList> rows(Database &db, const Request &request);
    // The key of a goods row: goods rows and category rows share one key column, so the goods
    // take the negative ids, which no category has.
    static qint64 goodsKey(qint64 goods) { return -goods; }
};

} // namespace vesk::server
