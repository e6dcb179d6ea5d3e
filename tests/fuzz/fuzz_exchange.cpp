// Exchange files of operations as the import reads them: decoded into a dataset and turned
// into the operations and goods lines it would send. An accepted file gives operations of
// known kinds in ascending order of their keys, each key once, goods lines only where the kind
// takes them, and the arguments the server methods expect.
#include "ClientDataSet.h"
#include "Field.h"
#include "FuzzDriver.h"
#include "OperExchange.h"

#include <QDateTime>

using namespace vesk;
using namespace vesk::fuzz;

namespace {

// Builds a valid exchange file through the same field definitions the export uses. The keys 12, 3
// and 0 are out of order, key 12 has two goods lines, and the optional caption row uses
// CaptionRowKey, so both seeds exercise sorting, grouping and the caption handling.
QByteArray seedFile(bool withCaptions)
{
    ClientDataSet data;
    for (const FieldDef &def : ExportFieldDefs())
        data.addField(def);
    data.createDataSet();
    const auto row = [&data](const QVariantMap &values) {
        data.append();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            data.fieldByName(it.key())->setValue(it.value());
        data.post();
    };
    row({{"id_Vesk_Oper", 12},
         {"id_business", 1},
         {"OperVid", 1},
         {"OperTypeIn", true},
         {"id_Warehouse", 1},
         {"SrcName", "Главный склад"},
         {"id_Repr", 3},
         {"ReprName", "ООО \"Ромашка\""},
         {"WareName", "Бумага офсетная 65 г/м2"},
         {"CtgName", "Бумага/Офсетная бумага"},
         {"MeasureName", "Упаковка"},
         {"AmountOper", 2.0},
         {"PriceOper", 2000.0},
         {"DateLocal", QDateTime(QDate(2026, 11, 2), QTime(10, 0))}});
    // The same key as the row above: a second goods line of operation 12.
    row({{"id_Vesk_Oper", 12},
         {"id_business", 1},
         {"OperVid", 1},
         {"OperTypeIn", true},
         {"WareName", "Бумага офсетная 120 г/м2"},
         {"AmountOper", 10.0}});
    row({{"id_Vesk_Oper", 3},
         {"id_business", 1},
         {"OperVid", 2},
         {"PriceOper", 150.5},
         {"CurrencyOperName", "Российский рубль"},
         {"id_Acc", 2},
         {"SrcName", "Касса офиса"},
         {"FormalDistribName", "Инвестиции"},
         {"Koeff", -1}});
    row({{"id_Vesk_Oper", 0}, {"id_business", 1}, {"OperVid", 0}, {"OpComment", "Сверка"}});
    if (withCaptions) {
        row({{"id_Vesk_Oper", CaptionRowKey},
             {"id_business", 1},
             {"OperNum", "Str1"},
             {"WareName", "Проект@2"}});
    }
    return data.saveToBytes();
}

// Decodes one input and checks the import plan it produces. It never returns Refused: a malformed
// file is refused by a VeskError from loading or planning, which the driver counts.
Outcome feed(const QByteArray &input)
{
    ClientDataSet data;
    LoadExchangeBytes(data, input, QStringLiteral("fuzz.ads"));
    const ImportPlan plan = PlanImport(data);
    qint64 previous = 0;
    for (int i = 0; i < plan.operations.size(); ++i) {
        const ImportOperation &operation = plan.operations[i];
        // Keys must rise strictly, so a duplicate key also breaks the order.
        if (i > 0 && operation.key <= previous)
            throw InvariantBroken{QStringLiteral("operations out of order")};
        previous = operation.key;
        // Each operation carries exactly 23 server arguments; the operation kind is at index 1.
        if (operation.args.size() != 23)
            throw InvariantBroken{QStringLiteral("operation arguments miscounted")};
        const int kind = operation.args.at(1).toInt();
        if (kind != 0 && kind != 1 && kind != 2 && kind != 4 && kind != 201)
            throw InvariantBroken{QStringLiteral("unknown kind accepted")};
        // Only kinds 1 and 201 may carry goods lines.
        if (!operation.lines.isEmpty() && kind != 1 && kind != 201)
            throw InvariantBroken{QStringLiteral("goods on a kind without goods")};
        for (const QVariantList &line : operation.lines) {
            // A goods line has 6 values, and its second value, the goods name, must not be blank.
            if (line.size() != 6 || line.at(1).toString().trimmed().isEmpty())
                throw InvariantBroken{QStringLiteral("goods line without its goods")};
        }
    }
    return Outcome::Accepted;
}

} // namespace

int main(int argc, char *argv[])
{
    // Two seeds, with and without the caption row. The dictionary holds field names and raw byte
    // runs that the mutator inserts whole.
    const Target target{"exchange",
                        {seedFile(false), seedFile(true)},
                        {QByteArray("id_Vesk_Oper"), QByteArray("id_Oper"), QByteArray("OperVid"),
                         QByteArray("WareName"), QByteArray("id_business"),
                         QByteArray("\x18\xc9", 2), QByteArray("\x20", 1), QByteArray("\xf6", 1),
                         QByteArray("\x00", 1)},
                        feed};
    return runFuzzer(argc, argv, target);
}
