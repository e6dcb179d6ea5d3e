// The tax invoice (счёт-фактура).
#include "DocClasses.h"
#include "FormatTools.h"

namespace vesk {

// The extra line fields come from the shared VAT family, keyed on the spelling "VatVal";
// computeLine below passes the same name, and the two must stay equal or the computed field will
// not be the one the line fill writes.
QList<FieldDef> TAF::computedLineFields() const
{
    return vatFamilyFields(QStringLiteral("VatVal"));
}

void TAF::computeLine(ClientDataSet &lines, int position)
{
    // The last argument is false here, as for the goods waybill and the act of work done; only the
    // invoice for payment passes true.
    computeVatFamily(lines, position, QStringLiteral("VatVal"), false);
}

void TAF::fillMarkers(sheet::TemplateWorkbook &book)
{
    put(book, QStringLiteral("^Doc_NumAdv"),
        QStringLiteral("Счет-фактура №%1 от %2")
            .arg(text(QStringLiteral("Doc_Num")), dateText(value(QStringLiteral("Doc_Date")))));
    put(book, QStringLiteral("^OrgNameAdv"), QStringLiteral("Продавец: ") + text(QStringLiteral("OrgName")));
    put(book, QStringLiteral("^AddressAdv"), QStringLiteral("Адрес: ") + text(QStringLiteral("Address")));
    put(book, QStringLiteral("^INNAdv"),
        QStringLiteral("ИНН/КПП: %1/%2").arg(text(QStringLiteral("INN")), text(QStringLiteral("KPP"))));
    put(book, QStringLiteral("^SenderAdv"),
        QStringLiteral("Грузоотправитель и его адрес: %1/%2")
            .arg(text(QStringLiteral("Sender_Name")), text(QStringLiteral("Sender_Address2"))));
    put(book, QStringLiteral("^RCAdv"),
        QStringLiteral("Грузополучатель и его адрес: %1/%2")
            .arg(text(QStringLiteral("RC_Name")), text(QStringLiteral("RC_Address2"))));
    put(book, QStringLiteral("^DocAdv"),
        QStringLiteral("К платежно-расчетному документу № %1/%2")
            .arg(text(QStringLiteral("ExtDocNum")), dateText(value(QStringLiteral("ExtDocDate")))));
    put(book, QStringLiteral("^BayerAdv"), QStringLiteral("Покупатель: ") + text(QStringLiteral("Bayer_Name")));
    put(book, QStringLiteral("^BayerAddressAdv"),
        QStringLiteral("Адрес: ") + text(QStringLiteral("Bayer_Address")));
    put(book, QStringLiteral("^BayerINNAdv"),
        QStringLiteral("ИНН/КПП: %1/%2")
            .arg(text(QStringLiteral("Bayer_INN")), text(QStringLiteral("Bayer_KPP"))));
    // The summed VAT text is parsed with StrToFloatClean and written back with exactly two
    // decimals.
    put(book, QStringLiteral("^VATValTT"),
        FormatFloat(QStringLiteral("0.00"), StrToFloatClean(sumText(QStringLiteral("VatVal")))));
    const double total = StrToFloatClean(sumText(QStringLiteral("SummWare")));
    put(book, QStringLiteral("^SummOper2TT"), FormatFloat(QStringLiteral("0.00"), total));
    put(book, QStringLiteral("^DocCurNameAdv"), QStringLiteral("Валюта: ") + currencyName());
    const double rate = vatRate().toDouble();
    // The VAT contained in a total that already includes it: with total 1200 and rate 20, 1200 *
    // 20 / 120 = 200; a zero rate gives 0.
    put(book, QStringLiteral("^TotalVAT"), total * rate / (rate + 100.0));
    // Every composed marker above is put before the shared header and line fill.
    fillHeaderAndLines(book);
}

} // namespace vesk
