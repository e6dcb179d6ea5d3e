#include "ExcelMarkers.h"

#include "ClientDataSet.h"
#include "Field.h"
#include "MarkerCanvas.h"
#include "NumTools.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <vector>

namespace vesk {

namespace {

constexpr double kTableRowHeight = 12.75;
constexpr int kBikLength = 9;

// Decimal fields that hold whole-number codes (INN, KPP, BIK and their prefixed forms such as
// RC_BIK or Bayer_INN, or any field shown with a format of zeros like "000000000") print as
// text, so that the spreadsheet neither rounds nor reformats them; every other decimal field
// is money.
bool isCodeField(const Field &field)
{
    static const QRegularExpression code(QStringLiteral("^(.*_)?(INN|KPP|BIK)\\d*$"));
    static const QRegularExpression zeros(QStringLiteral("^0+$"));
    return code.match(field.fieldName().toUpper()).hasMatch() ||
           zeros.match(field.displayFormat()).hasMatch();
}

QString apostrophe(const QString &text)
{
    return QLatin1Char('\'') + text;
}

QString valueText(const QVariant &value)
{
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 15);
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy"));
    return value.toString();
}

} // namespace

QVariant ExcelFieldValue(const Field &field)
{
    switch (field.dataType()) {
    case FieldType::Decimal:
        if (isCodeField(field)) {
            QString text = field.isNull() ? QString() : field.asDecimal().toString();
            // A missing BIK stays empty rather than printing as nine zeros.
            if (field.fieldName().toUpper() == QLatin1String("BIK") && !text.isEmpty() &&
                text.size() < kBikLength)
                text = text.rightJustified(kBikLength, QLatin1Char('0'));
            return apostrophe(text);
        }
        return field.asDecimal().toDouble();
    case FieldType::String:
    case FieldType::FixedString:
    case FieldType::Memo: {
        QString text = field.asString();
        // Bank codes kept as digit strings print with their leading zeros, padded to nine
        // digits when stored shorter.
        static const QRegularExpression digits(QStringLiteral("^\\d{1,8}$"));
        if (field.fieldName().toUpper().endsWith(QLatin1String("BIK")) &&
            digits.match(text).hasMatch())
            text = text.rightJustified(kBikLength, QLatin1Char('0'));
        return apostrophe(text);
    }
    case FieldType::DateTime:
        return field.isNull() ? QVariant(QString()) : QVariant(field.asDateTime());
    default:
        return field.value();
    }
}

bool ExcelPutMarker(sheet::TemplateWorkbook &book, const std::optional<sheet::CellRange> &range,
                    const QString &marker, const QVariant &value, const MarkerCanvas *canvas)
{
    QVariant put = value;
    if (put.typeId() == QMetaType::Bool)
        put = put.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет");
    const auto pos = book.findCell(marker, range);
    if (!pos)
        return false;
    book.setValue(*pos, put);
    if (canvas)
        canvas->fitRow(book, *pos, valueText(put));
    return true;
}

void ExcelFillRecord(const ClientDataSet &dataSet, sheet::TemplateWorkbook &book,
                     const std::optional<sheet::CellRange> &range, const MarkerCanvas *canvas)
{
    for (const auto &field : dataSet.fields()) {
        const QVariant value = ExcelFieldValue(*field);
        const QString marker = QLatin1Char('^') + field->fieldName();
        if (!ExcelPutMarker(book, range, marker, value, canvas))
            continue;
        // A numbered slot that is the marker of a field of its own ("^OKPO2" beside the field
        // OKPO2) belongs to that field: it is skipped and the count goes on.
        for (int n = 2;; ++n) {
            const QString numbered = field->fieldName() + QString::number(n);
            if (dataSet.findField(numbered))
                continue;
            if (!ExcelPutMarker(book, range, QLatin1Char('^') + numbered, value, canvas))
                break;
        }
    }
}

namespace {

// One cell of the table row that a field fills, with what measuring its text needs; the same
// in every copy of the row.
struct TableSlot
{
    int field = 0;
    int column = 0;
    double width = 0; // points, all columns of a merged cell
    sheet::CellFont font;
};

// Where ExcelFillRecord would put each field in the row: "^Name", then "^Name2", ... while
// found, a slot that is the marker of a field of its own skipped. Worked out once on the
// template row, so that every line only writes its values.
QList<TableSlot> tableSlots(const ClientDataSet &dataSet, const sheet::TemplateWorkbook &book,
                            const sheet::CellRange &row)
{
    QList<TableSlot> slots;
    const auto add = [&](int field, sheet::CellPos pos) {
        TableSlot slot{field, pos.column, 0, book.cellFont(pos)};
        if (const auto area = book.mergeArea(pos)) {
            for (int column = area->left; column <= area->right; ++column)
                slot.width += book.columnWidth(column);
        } else {
            slot.width = book.columnWidth(pos.column);
        }
        slots.append(slot);
    };
    QSet<int> taken;
    const auto find = [&](const QString &marker) -> std::optional<sheet::CellPos> {
        auto pos = book.findCell(marker, row);
        // A cell already given to a field holds its value, not its marker, once filled.
        if (pos && taken.contains(pos->column))
            return std::nullopt;
        return pos;
    };
    for (int f = 0; f < dataSet.fieldCount(); ++f) {
        const QString name = dataSet.field(f)->fieldName();
        const auto pos = find(QLatin1Char('^') + name);
        if (!pos)
            continue;
        taken.insert(pos->column);
        add(f, *pos);
        for (int n = 2;; ++n) {
            const QString numbered = name + QString::number(n);
            if (dataSet.findField(numbered))
                continue;
            const auto next = find(QLatin1Char('^') + numbered);
            if (!next)
                break;
            taken.insert(next->column);
            add(f, *next);
        }
    }
    return slots;
}

} // namespace

void ExcelFillTable(ClientDataSet &dataSet, sheet::TemplateWorkbook &book, const QString &anchor)
{
    const auto found = book.findCell(anchor);
    if (!found)
        return;
    const int column = found->column;
    int row = found->row;
    int width = 0;
    // The table row reaches as far right as its cells are merged or filled.
    for (int c = column + 1; c <= 16384; ++c) {
        const sheet::CellPos pos{row, c};
        if (!book.mergeArea(pos) && book.isEmpty(pos))
            break;
        ++width;
    }
    const MarkerCanvas canvas;
    const auto rowRange = [&](int r) { return sheet::CellRange{r, column, r, column + width}; };
    if (dataSet.isEmpty()) {
        ExcelFillRecord(dataSet, book, rowRange(row), &canvas);
        return;
    }
    const QList<TableSlot> slots = tableSlots(dataSet, book, rowRange(row));
    const int count = dataSet.recordCount();
    // Each field's cell value, worked out once per line however many cells it fills.
    QList<QVariant> values(dataSet.fieldCount());
    std::vector<bool> known(size_t(dataSet.fieldCount()));
    dataSet.first();
    for (int index = 0; index < count && !dataSet.eof(); ++index) {
        if (index + 1 < count)
            book.insertRowCopy(row);
        book.setRowHeight(row, kTableRowHeight);
        std::fill(known.begin(), known.end(), false);
        double wanted = 0;
        for (const TableSlot &slot : slots) {
            QVariant &value = values[slot.field];
            if (!known[size_t(slot.field)]) {
                value = ExcelFieldValue(*dataSet.field(slot.field));
                if (value.typeId() == QMetaType::Bool)
                    value = value.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет");
                known[size_t(slot.field)] = true;
            }
            const sheet::CellPos pos{row, slot.column};
            book.setValue(pos, value);
            if (canvas.isValid())
                wanted = std::max(wanted, canvas.wantedHeight(slot.font, slot.width,
                                                              valueText(value)));
        }
        // Rows only grow.
        if (wanted > 0 && book.rowHeight(row) < wanted)
            book.setRowHeight(row, wanted);
        dataSet.next();
        ++row;
    }
}

void ExcelFillDocument(const ClientDataSet &header, ClientDataSet *lines,
                       sheet::TemplateWorkbook &book, const QString &anchor)
{
    ExcelFillRecord(header, book, std::nullopt);
    if (lines && !anchor.isEmpty())
        ExcelFillTable(*lines, book, anchor);
}

QString RequisitesLine(const QString &name, const QString &address, const QString &account,
                       const QString &bank, const QString &bik, const QString &corrAccount)
{
    QString line = name;
    const auto add = [&line](const char *lead, const QString &text) {
        if (!text.isEmpty())
            line += QString::fromUtf8(lead) + text;
    };
    add(", ", address);
    add(", р/с ", account);
    add(" в ", bank);
    add(", БИК ", bik);
    add(", корр/с ", corrAccount);
    return line;
}

void ContinuationSheets(sheet::TemplateWorkbook &book)
{
    const int breaks = book.horizontalPageBreaks();
    const QString text = breaks > 0 ? NumToWords(QLatin1Char('0') + QString::number(breaks))
                                    : QStringLiteral("-----------");
    ExcelPutMarker(book, std::nullopt, QStringLiteral("^PageCount"), text);
}

} // namespace vesk
