// The transport waybill (ТТН, form 1-Т).
#include "DocClasses.h"
#include "ExcelMarkers.h"
#include "FormatTools.h"
#include "NumTools.h"

#include <cmath>

namespace vesk {

QList<FieldDef> TWBill::computedLineFields() const
{
    // Six computed fields. "Price" and "Price0" get the same value, and "Amount0" copies "Amount".
    return {{QStringLiteral("Numb"), FieldType::Integer},
            {QStringLiteral("VatVal"), FieldType::Decimal},
            {QStringLiteral("Price"), FieldType::Decimal},
            {QStringLiteral("Price0"), FieldType::Decimal},
            {QStringLiteral("Amount0"), FieldType::Float},
            {QStringLiteral("VAT"), FieldType::Decimal}};
}

void TWBill::computeLine(ClientDataSet &lines, int position)
{
    // The rate is read once per line and used as a Decimal, so the VAT is computed without
    // floating-point rounding.
    const Decimal rate = vatRate();
    // The line number is the position passed by the caller.
    lines.fieldByName(QStringLiteral("Numb"))->setValue(position);
    const Decimal sum = lines.fieldByName(QStringLiteral("SummWare"))->asDecimal();
    // The VAT contained in the line sum: 1200 at rate 20 gives 1200 * 20 / 120 = 200.
    lines.fieldByName(QStringLiteral("VatVal"))
        ->setValue(QVariant::fromValue(sum * rate / (Decimal::fromInt(100) + rate)));
    // The quantity is read as a float and converted to a Decimal for the division.
    const Decimal amount =
        Decimal::fromDouble(lines.fieldByName(QStringLiteral("Amount"))->asFloat());
    QVariant price;
    // A zero quantity leaves the price null instead of dividing by zero. Otherwise the sum divided
    // by the quantity: 1200 / 8 = 150.
    if (amount != Decimal())
        price = QVariant::fromValue(sum / amount);
    lines.fieldByName(QStringLiteral("Price"))->setValue(price);
    lines.fieldByName(QStringLiteral("Price0"))->setValue(price);
    // Copies the raw value, so a null quantity stays null.
    lines.fieldByName(QStringLiteral("Amount0"))
        ->setValue(lines.fieldByName(QStringLiteral("Amount"))->value());
}

namespace {

// "Два 500": whole tonnes in words and the kilograms; the mass is rounded to kilograms first,
// so 2.9996 t reads "Три 00".
QString massInWords(double tonnes)
{
    // Rounded to whole kilograms first. Integer division and the absolute remainder then split it:
    // 2.5 t is 2500 kg, giving "Два 500". The remainder is padded to two digits, so 5 kg shows
    // "05".
    const qint64 kilograms = std::llround(tonnes * 1000.0);
    return NumToWords(QLatin1Char('0') + QString::number(kilograms / 1000)) + QLatin1Char(' ') +
           QStringLiteral("%1").arg(std::abs(kilograms % 1000), 2, 10, QLatin1Char('0'));
}

} // namespace

void TWBill::fillMarkers(sheet::TemplateWorkbook &book)
{
    const QString currency = currencyName();
    const QString minor = minorName();
    // "руб. коп.": a currency name that ends with its own point gets no second one.
    const QString unit =
        currency + (currency.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".")) +
        QLatin1Char(' ') + minor;
    // The same "currency. minor" unit ends both column captions.
    put(book, QStringLiteral("^PriceCol"), QStringLiteral("Цена, ") + unit);
    put(book, QStringLiteral("^SummCol"), QStringLiteral("Сумма, ") + unit);
    // The prefix picks the party's requisite fields, as in the goods waybill; the name field is
    // passed apart because the own one is "OrgName".
    const auto requisites = [this](const QString &prefix, const QString &name) {
        return RequisitesLine(text(name), text(prefix + QStringLiteral("Address")),
                              text(prefix + QStringLiteral("Acc")),
                              text(prefix + QStringLiteral("Bank")),
                              text(prefix + QStringLiteral("BIK")),
                              text(prefix + QStringLiteral("CorAcc")));
    };
    put(book, QStringLiteral("^OrgNameAdv"), requisites(QString(), QStringLiteral("OrgName")));
    put(book, QStringLiteral("^RCAdv"), requisites(QStringLiteral("RC_"), QStringLiteral("RC_Name")));
    put(book, QStringLiteral("^PayerAdv"),
        requisites(QStringLiteral("Payer_"), QStringLiteral("Payer_Name")));
    const double total = StrToFloatClean(sumText(QStringLiteral("SummWare")));
    put(book, QStringLiteral("^TotalSummAdv"),
        QStringLiteral("Всего отпущено на сумму ") + AmountInWords(total, currency, minor));
    put(book, QStringLiteral("^SummOper2TT"), sumText(QStringLiteral("SummWare")));
    const QDateTime date = value(QStringLiteral("Doc_Date")).toDateTime();
    // The document date is written twice in the genitive, once in each pattern.
    put(book, QStringLiteral("^Doc_DateAdv1"), FormatDateGenitive(QStringLiteral("dd mm yyyy"), date));
    put(book, QStringLiteral("^Doc_DateAdv2"),
        FormatDateGenitive(QStringLiteral("dd mmmm yyyy г."), date));
    // Spelled once and put into both count markers; the leading zero is added as in the goods
    // waybill.
    const QString count = NumToWords(QLatin1Char('0') + QString::number(lineCount()));
    put(book, QStringLiteral("^NumCount"), count);
    put(book, QStringLiteral("^NameCount"), count);
    put(book, QStringLiteral("^PalaceCountSS"), sumText(QStringLiteral("PalaceCount")));
    fillHeaderAndLines(book);
    // The gross mass text is put in both markers after the shared fill, then parsed and spelled as
    // tonnes and kilograms.
    const QString brutto = sumText(QStringLiteral("Brutto"));
    put(book, QStringLiteral("^Brutto1"), brutto);
    put(book, QStringLiteral("^Brutto2"), brutto);
    const QString mass = massInWords(StrToFloatClean(brutto));
    put(book, QStringLiteral("^BruttoAdv1"), mass);
    put(book, QStringLiteral("^BruttoAdv2"), mass);
    // Runs last, after all markers and lines are filled.
    ContinuationSheets(book);
}

} // namespace vesk
