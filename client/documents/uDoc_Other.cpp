// The goods waybill (ТОРГ-12), the invoice for payment, the act of work done, the cash receipt
// order, the mutual offset act, the power of attorney (М-2) and the warehouse request.
#include "DocClasses.h"
#include "ExcelMarkers.h"
#include "FormatTools.h"
#include "MarkerCanvas.h"
#include "NumTools.h"
#include "uDM.h"

#include <QDate>

namespace vesk {

namespace {

// Joins the parts of the multi-line marker texts of the cash receipt order and the warehouse
// request.
const QString LF = QStringLiteral("\n");

} // namespace

// --- 5, goods waybill ---------------------------------------------------------------------

QList<FieldDef> TInv::computedLineFields() const
{
    return vatFamilyFields(QStringLiteral("VATVal"));
}

void TInv::computeLine(ClientDataSet &lines, int position)
{
    // The last argument is false, as in the tax invoice and the act; only TDAcc passes true.
    computeVatFamily(lines, position, QStringLiteral("VATVal"), false);
}

void TInv::fillMarkers(sheet::TemplateWorkbook &book)
{
    const QString currency = currencyName();
    // The four column captions all end with the currency name, so the table headings follow the
    // document's currency.
    put(book, QStringLiteral("^PriceCol"), QStringLiteral("Цена, ") + currency);
    put(book, QStringLiteral("^SummCol"), QStringLiteral("Сумма с учетом НДС, ") + currency);
    put(book, QStringLiteral("^SummColwoVAT"), QStringLiteral("Сумма без учета НДС, ") + currency);
    put(book, QStringLiteral("^SummVat"), QStringLiteral("Сумма, ") + currency);
    // The prefix selects one party's requisite fields (empty for the own organisation, "RC_" or
    // "Payer_"). The name field is passed separately because the own organisation's name is
    // "OrgName", not prefix + "Name".
    const auto requisites = [this](const QString &prefix, const QString &name) {
        return RequisitesLine(text(name), text(prefix + QStringLiteral("Address")),
                              text(prefix + QStringLiteral("Acc")),
                              text(prefix + QStringLiteral("Bank")),
                              text(prefix + QStringLiteral("BIK")),
                              text(prefix + QStringLiteral("CorAcc")));
    };
    // The same own-requisites text fills two markers, so it is built once.
    const QString own = requisites(QString(), QStringLiteral("OrgName"));
    put(book, QStringLiteral("^OrgNameAdv"), own);
    put(book, QStringLiteral("^OrgNameAdv2"), own);
    put(book, QStringLiteral("^RCAdv"), requisites(QStringLiteral("RC_"), QStringLiteral("RC_Name")));
    put(book, QStringLiteral("^PayerAdv"),
        requisites(QStringLiteral("Payer_"), QStringLiteral("Payer_Name")));
    const double total = StrToFloatClean(sumText(QStringLiteral("SummWare")));
    put(book, QStringLiteral("^TotalSummAdv"),
        QStringLiteral("Всего отпущено на сумму ") + AmountInWords(total, currency, minorName()));
    // The line count gets a leading zero before NumToWords, e.g. 12 lines become "012".
    put(book, QStringLiteral("^WareCount"),
        NumToWords(QLatin1Char('0') + QString::number(lineCount())));
    put(book, QStringLiteral("^AmountTT"), sumText(QStringLiteral("Amount")));
    const double rate = vatRate().toDouble();
    QVariant withoutVat;
    // With no lines withoutVat stays a null QVariant, so the marker is put empty instead of a
    // computed zero.
    if (lineCount() > 0) {
        const double s = linesSum(QStringLiteral("SummWare")).toDouble();
        // The amount without VAT takes the included VAT off the line sum: 1200 at rate 20 gives
        // 1200 - 200 = 1000.
        withoutVat = s - s * rate / (rate + 100.0);
    }
    put(book, QStringLiteral("^woVATTT"), withoutVat);
    put(book, QStringLiteral("^SummOper2TT"), sumText(QStringLiteral("SummWare")));
    // Unlike withoutVat, this uses the parsed summary text, so it is computed even with no lines.
    put(book, QStringLiteral("^TotalVAT"), total * rate / (rate + 100.0));
    fillHeaderAndLines(book);
    // Runs after the header and lines are filled.
    ContinuationSheets(book);
}

// --- 1, invoice for payment ---------------------------------------------------------------

QList<FieldDef> TDAcc::computedLineFields() const
{
    return vatFamilyFields(QStringLiteral("VATVal"));
}

void TDAcc::computeLine(ClientDataSet &lines, int position)
{
    // The only document here that passes true as the last argument.
    computeVatFamily(lines, position, QStringLiteral("VATVal"), true);
}

void TDAcc::fillMarkers(sheet::TemplateWorkbook &book)
{
    put(book, QStringLiteral("^Doc_NumAdv"),
        QStringLiteral("Счет №%1 от %2")
            .arg(text(QStringLiteral("Doc_Num")), dateText(value(QStringLiteral("Doc_Date")))));
    put(book, QStringLiteral("^AddressAdv"), QStringLiteral("Адрес: ") + text(QStringLiteral("Address")));
    put(book, QStringLiteral("^KPPAdv"), QStringLiteral("КПП: ") + text(QStringLiteral("KPP")));
    // The count is the number of lines, whatever their amounts.
    put(book, QStringLiteral("^TotalAmount"),
        QStringLiteral("Всего наименований: %1 на сумму").arg(lineCount()));
    const double total = StrToFloatClean(sumText(QStringLiteral("SummWare")));
    // The sum text is parsed to a number before being spelled out with the currency and its minor
    // unit.
    put(book, QStringLiteral("^TotalSummAdv"), AmountInWords(total, currencyName(), minorName()));
    // The total in digits under the table.
    put(book, QStringLiteral("^SummOper2TT"), sumText(QStringLiteral("SummWare")));
    // Both signature names are wrapped in parentheses; an empty field leaves "()".
    put(book, QStringLiteral("^ChifAdv"), QStringLiteral("(%1)").arg(text(QStringLiteral("Chif"))));
    put(book, QStringLiteral("^BuhAdv"), QStringLiteral("(%1)").arg(text(QStringLiteral("Buh"))));
    const double rate = vatRate().toDouble();
    put(book, QStringLiteral("^TotalVAT"), total * rate / (rate + 100.0));
    put(book, QStringLiteral("^customerAdv"), QStringLiteral("Заказчик: ") + text(QStringLiteral("customer")));
    put(book, QStringLiteral("^PayerAdv"), QStringLiteral("Плательщик: ") + text(QStringLiteral("Payer")));
    fillHeaderAndLines(book);
}

// --- 4, act of work done ------------------------------------------------------------------

QList<FieldDef> TFinalAct::computedLineFields() const
{
    // This document spells the field "VATVAL"; computeLine below must use the same spelling.
    return vatFamilyFields(QStringLiteral("VATVAL"));
}

void TFinalAct::computeLine(ClientDataSet &lines, int position)
{
    computeVatFamily(lines, position, QStringLiteral("VATVAL"), false);
}

void TFinalAct::fillMarkers(sheet::TemplateWorkbook &book)
{
    // The number and the date are split by a line break inside the cell text.
    put(book, QStringLiteral("^Doc_NumAdv"),
        QStringLiteral("Акт №%1\nот %2")
            .arg(text(QStringLiteral("Doc_Num")), dateText(value(QStringLiteral("Doc_Date")))));
    put(book, QStringLiteral("^AddressAdv"), QStringLiteral("Адрес: ") + text(QStringLiteral("Address")));
    const double total = StrToFloatClean(sumText(QStringLiteral("SummWare")));
    put(book, QStringLiteral("^TotalSummAdv"),
        QStringLiteral("Всего оказано услуг на сумму: ") +
            AmountInWords(total, currencyName(), minorName()));
    put(book, QStringLiteral("^customerAdv"), QStringLiteral("Заказчик: ") + text(QStringLiteral("customer")));
    put(book, QStringLiteral("^CusPersonAdv"),
        QStringLiteral("Заказчик:________________") + text(QStringLiteral("CusPerson")));
    put(book, QStringLiteral("^performerAdv"),
        QStringLiteral("Исполнитель:________________") + text(QStringLiteral("performer")));
    // Formatted once with two decimals and put into both total markers.
    const QString totalText = FormatFloat(QStringLiteral("0.00"), total);
    put(book, QStringLiteral("^TotalSumm"), totalText);
    put(book, QStringLiteral("^TotalSumm2"), totalText);
    // The summed quantity, parsed and rewritten with two decimals like the total.
    put(book, QStringLiteral("^AmSum"),
        FormatFloat(QStringLiteral("0.00"), StrToFloatClean(sumText(QStringLiteral("Amount")))));
    const double rate = vatRate().toDouble();
    put(book, QStringLiteral("^TotalVAT"), total * rate / (rate + 100.0));
    fillHeaderAndLines(book);
}

// --- 6, cash receipt order ----------------------------------------------------------------

QList<FieldDef> TPayIn::computedLineFields() const
{
    // The cash receipt order has no computed line fields, and its computeLine does nothing, so its
    // lines keep their stored values.
    return {};
}

void TPayIn::computeLine(ClientDataSet &, int) {}

void TPayIn::fillMarkers(sheet::TemplateWorkbook &book)
{
    const QString currency = currencyName();
    const QString minor = minorName();
    // The amount comes from the header field "Summ", not from the lines.
    const double sum = decimal(QStringLiteral("Summ")).toDouble();
    const double rate = vatRate().toDouble();
    // The VAT contained in the sum: 1200 at rate 20 gives 1200 / 120 * 20 = 200. A zero rate gives
    // 0, and then no VAT line is written.
    const double vat = sum / (rate + 100.0) * rate;
    const QString words = AmountInWords(sum, currency, minor);
    QString vatPart;
    if (rate != 0)
        vatPart = QStringLiteral("в том числе НДС: ") + AmountInDigits(vat, currency, minor);
    const QString date = dateText(value(QStringLiteral("Doc_Date")));
    put(book, QStringLiteral("^Doc_DateAdv2"), date);
    put(book, QStringLiteral("^Doc_NumAdv2"),
        QStringLiteral("К приходному кассовому ордеру") + LF +
            QStringLiteral("№%1 от %2").arg(text(QStringLiteral("Doc_Num")), date));
    // The payer and basis lines are shared by both copies of the order.
    const QString lead = QStringLiteral("Принято от ") + text(QStringLiteral("Payer")) + LF +
                         QStringLiteral("Основание: ") + text(QStringLiteral("BasePM")) + LF;
    // The first copy gives the sum in words, the VAT line only when the rate is nonzero, and the
    // attachment.
    put(book, QStringLiteral("^From"),
        lead + QStringLiteral("сумма: ") + words + (vatPart.isEmpty() ? QString() : LF + vatPart) +
            LF + QStringLiteral("Приложение:") + text(QStringLiteral("ExtInfo")));
    // The second copy puts the sum in digits (with the extra true argument) before the words; its
    // VAT line, when present, ends with its own line feed.
    put(book, QStringLiteral("^From2"),
        lead + QStringLiteral("сумма: ") + AmountInDigits(sum, currency, minor, true) +
            QLatin1Char(' ') + words + LF + (vatPart.isEmpty() ? QString() : vatPart + LF));
    // The two computed header markers are put after the shared fill.
    fillHeaderAndLines(book);
    // The computed header fields: the VAT of the sum; the sum without VAT is never computed.
    put(book, QStringLiteral("^VatVal"), vat);
    put(book, QStringLiteral("^woVAT"), QVariant());
}

// --- 2, mutual offset act -----------------------------------------------------------------

QList<FieldDef> TActCL::computedLineFields() const
{
    return {};
}

// There are no computed line fields to set.
void TActCL::computeLine(ClientDataSet &, int) {}

void TActCL::fillMarkers(sheet::TemplateWorkbook &book)
{
    const QString currency = currencyName();
    const QString minor = minorName();
    // Formats one header decimal field, named by its Latin-1 name, as an amount in digits in the
    // document's currency.
    const auto digits = [&](const char *field) {
        return AmountInDigits(decimal(QString::fromLatin1(field)).toDouble(), currency, minor);
    };
    put(book, QStringLiteral("^Doc_Num"), QStringLiteral("Акт взаимозачета №") + text(QStringLiteral("Doc_Num")));
    put(book, QStringLiteral("^Doc_DateAdv"), QStringLiteral("от ") + dateText(value(QStringLiteral("Doc_Date"))));
    put(book, QStringLiteral("^SummAdv"), digits("Summ"));
    const QString one = text(QStringLiteral("OrgName1"));
    const QString two = text(QStringLiteral("OrgName2"));
    // The two debt sentences mirror each other: the first says OrgName1 owes OrgName2 Summ1, and
    // the second below swaps the names and uses Summ2.
    put(book, QStringLiteral("^OrgNameAdv1"),
        QStringLiteral("Задолженность %1 перед %2 составляет %3 по следующим договорам:")
            .arg(one, two, digits("Summ1")));
    put(book, QStringLiteral("^OrgNameAdv2"),
        QStringLiteral("Задолженность %1 перед %2 составляет %3 по следующим договорам:")
            .arg(two, one, digits("Summ2")));
    fillHeaderAndLines(book);
}

// --- 7, power of attorney -----------------------------------------------------------------

QList<FieldDef> TWarrant::computedLineFields() const
{
    // Six computed line fields, with "AmountAdv" a string field of length 1000. They are filled by
    // the base computeLine, not by a document-specific one.
    return {{QStringLiteral("Numb"), FieldType::Integer},
            {QStringLiteral("SummOper2"), FieldType::Float},
            {QStringLiteral("woVAT"), FieldType::Float},
            {QStringLiteral("VATVal"), FieldType::Float},
            {QStringLiteral("AmountAdv"), FieldType::String, 1000},
            {QStringLiteral("VAT"), FieldType::Decimal}};
}

void TWarrant::computeLine(ClientDataSet &lines, int position)
{
    TDocBase::computeLine(lines, position);
}

void TWarrant::fillMarkers(sheet::TemplateWorkbook &book)
{
    // The person's name and post in one line, joined by a single space.
    put(book, QStringLiteral("^FIOAdv"), text(QStringLiteral("FIO")) + QLatin1Char(' ') + text(QStringLiteral("Post")));
    put(book, QStringLiteral("^Doc_NumAdv"), QStringLiteral("Доверенность №") + text(QStringLiteral("Doc_Num")));
    put(book, QStringLiteral("^DateToAdv"), dateText(value(QStringLiteral("DateTo"))));
    put(book, QStringLiteral("^OrgNameAdv"),
        text(QStringLiteral("OrgName")) + QLatin1Char(' ') + text(QStringLiteral("Address")));
    put(book, QStringLiteral("^OrgNameAdv2"),
        text(QStringLiteral("OrgName2")) + QLatin1Char(' ') + text(QStringLiteral("Address2")));
    // The bank requisites of the issuing organisation in one sentence.
    put(book, QStringLiteral("^AccAdv"),
        QStringLiteral("Счет №%1 в %2, БИК %3, корр. сч.%4")
            .arg(text(QStringLiteral("Acc")), text(QStringLiteral("Bank")),
                 text(QStringLiteral("BIK")), text(QStringLiteral("CorAcc"))));
    put(book, QStringLiteral("^FIOAdv2"), QStringLiteral("Доверенность выдана: ") + text(QStringLiteral("FIO")));
    // The series and the number are joined with no space before "№".
    put(book, QStringLiteral("^Psp"),
        QStringLiteral("Паспорт: серия %1№%2")
            .arg(text(QStringLiteral("PspSer")), text(QStringLiteral("PspNum"))));
    put(book, QStringLiteral("^Psp2"), QStringLiteral("Кем выдан ") + text(QStringLiteral("PspOwner")));
    put(book, QStringLiteral("^Psp3"),
        QStringLiteral("Дата выдачи: ") + dateText(value(QStringLiteral("PspDate"))));
    put(book, QStringLiteral("^customerAdv"), QStringLiteral("На получение от ") + text(QStringLiteral("customer")));
    put(book, QStringLiteral("^ChifAdv"), QStringLiteral("(%1)").arg(text(QStringLiteral("Chif"))));
    put(book, QStringLiteral("^BuhAdv"), QStringLiteral("(%1)").arg(text(QStringLiteral("Buh"))));
    // The shared fill runs last, after every composed marker.
    fillHeaderAndLines(book);
}

// --- 9, warehouse request -----------------------------------------------------------------

QList<FieldDef> TDoc_WHOrd::computedLineFields() const
{
    // Only the row number is computed, through the base computeLine.
    return {{QStringLiteral("Numb"), FieldType::Integer}};
}

void TDoc_WHOrd::computeLine(ClientDataSet &lines, int position)
{
    TDocBase::computeLine(lines, position);
}

void TDoc_WHOrd::fillMarkers(sheet::TemplateWorkbook &book)
{
    // The shipment date is the document date; the number line below shows the moment of filling
    // instead.
    const QDateTime shipment = value(QStringLiteral("Doc_Date")).toDateTime();
    put(book, QStringLiteral("^Doc_NumAdv"),
        QStringLiteral("Заявка на склад №%1 от %2")
            .arg(text(QStringLiteral("Doc_Num")), dateText(QDateTime::currentDateTime())));
    put(book, QStringLiteral("^TotalAmount"), QStringLiteral("Всего наименований: %1").arg(lineCount()));
    put(book, QStringLiteral("^PayerAdv"), QStringLiteral("Получатель: ") + text(QStringLiteral("Payer")));
    // The weekday is added only for a valid date, so an empty document date leaves just the
    // caption and whatever dateText gives.
    put(book, QStringLiteral("^DateAdv"),
        QStringLiteral("Дата отгрузки: ") + dateText(shipment) +
            (shipment.isValid() ? QStringLiteral(", ") + DayOfWeekName(shipment.date()) : QString()));
    // With no DM object the manager's name is left empty.
    put(book, QStringLiteral("^User"), QStringLiteral("Менеджер: ") + (DM ? DM->UserFIO : QString()));
    const QString expeditor = text(QStringLiteral("Expeditor"));
    // A blank expeditor gets an underline to fill in by hand.
    put(book, QStringLiteral("^ExpeditorAdv"),
        expeditor.isEmpty()
            ? QStringLiteral("Экспедитор:_______________________________________________")
            : QStringLiteral("Экспедитор: ") + expeditor);
    QString comment = text(QStringLiteral("OpComment"));
    // Removes carriage returns so that "\r\n" breaks in the comment become single line feeds.
    comment.remove(QLatin1Char('\r'));
    // The comment is put through ExcelPutMarker directly, with the canvas only when it is valid
    // and nullptr otherwise.
    const MarkerCanvas canvas;
    ExcelPutMarker(book, std::nullopt, QStringLiteral("^OpComment"),
                   QStringLiteral("Комментарий: ") + LF + comment, canvas.isValid() ? &canvas : nullptr);
    fillHeaderAndLines(book);
}

std::unique_ptr<TDocBase> createDocument(const DocKind &kind, const TDocOpenParams &params,
                                         ServerConnection &connection)
{
    // Maps the kind's type number 1–9 to its document class, matching the section numbers above.
    switch (kind.type) {
    case 1:
        return std::make_unique<TDAcc>(kind, params, connection);
    case 2:
        return std::make_unique<TActCL>(kind, params, connection);
    case 3:
        return std::make_unique<TAF>(kind, params, connection);
    case 4:
        return std::make_unique<TFinalAct>(kind, params, connection);
    case 5:
        return std::make_unique<TInv>(kind, params, connection);
    case 6:
        return std::make_unique<TPayIn>(kind, params, connection);
    case 7:
        return std::make_unique<TWarrant>(kind, params, connection);
    case 8:
        return std::make_unique<TWBill>(kind, params, connection);
    case 9:
        return std::make_unique<TDoc_WHOrd>(kind, params, connection);
    }
    // Any other type gives nullptr, and the caller must check for it.
    return nullptr;
}

} // namespace vesk
