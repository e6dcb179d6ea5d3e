/*
 * Opens one stored document and prints it. OpenDocument looks up the kind in a fixed table,
 * demands a right, creates the kind's object, then calls LoadDocument and FillTemplate in that
 * order, since the filling reads only what loading left in the header, lines and currencies data
 * sets. Loading runs server providers through openOn and builds the lines set from the server's
 * fields plus the kind's computed ones, filled line by line through the virtual computeLine. The
 * helpers below give the kinds header values, VAT arithmetic and line sums for their fillMarkers.
 */
#include "DocFramework.h"

#include <QCursor> // before WaitCursor.h, which needs it

#include "Dialogs.h"
#include "ExcelMarkers.h"
#include "FormatTools.h"
#include "ServerConnection.h"
#include "SpreadsheetService.h"
#include "TemplateFill.h"
#include "VeskError.h"
#include "WaitCursor.h"
#include "uDM.h"

#include <QDir>
#include <QFileInfo>

namespace vesk {

namespace {

// Built once, on the first call, as a function-local static; docKind hands out pointers into it
// that stay valid for the rest of the program. Kinds 2 and 6 have no lines provider and no anchor,
// so they print only header markers; kinds 7 and 9 set currencies to false and skip loading the
// currency list.
const QList<DocKind> &kindTable()
{
    static const QList<DocKind> kinds{
        {1, QStringLiteral("Счет"), QStringLiteral("dsDoc_DAcc"), QStringLiteral("@id_Account"),
         QStringLiteral("dsDoc_DAccWare"), QStringLiteral("DAcc.xltx"), QStringLiteral("^Numb")},
        {2, QStringLiteral("Акт взаимозачета"), QStringLiteral("dsDoc_ActCL"),
         QStringLiteral("@id_ActCl"), QString(), QStringLiteral("Offset.xltx"), QString()},
        {3, QStringLiteral("Счет-фактура"), QStringLiteral("dsDoc_AF"), QStringLiteral("@id_AF"),
         QStringLiteral("dsDoc_AFWare"), QStringLiteral("AF.xltx"), QStringLiteral("^WareName")},
        {4, QStringLiteral("Акт"), QStringLiteral("dsDoc_FinalAct"), QStringLiteral("@id_FinalAct"),
         QStringLiteral("dsDoc_FinalActWare"), QStringLiteral("FinalAct.xltx"),
         QStringLiteral("^Numb")},
        {5, QStringLiteral("Накладная"), QStringLiteral("dsDoc_Inv"), QStringLiteral("@id_Invoice"),
         QStringLiteral("dsDoc_InvWare"), QStringLiteral("Inv.xltx"), QStringLiteral("^Numb")},
        {6, QStringLiteral("Приходный ордер"), QStringLiteral("dsDoc_PayIn"),
         QStringLiteral("@id_Pay_In"), QString(), QStringLiteral("PayIn.xltx"), QString()},
        {7, QStringLiteral("Доверенность"), QStringLiteral("dsDoc_Warrant"),
         QStringLiteral("@id_Warrant"), QStringLiteral("dsDoc_WarrantWare"),
         QStringLiteral("Warrant.xltx"), QStringLiteral("^Numb"), false},
        {8, QStringLiteral("ТТН"), QStringLiteral("dsDoc_WBill"), QStringLiteral("@id_WBill"),
         QStringLiteral("dsDoc_WBillWare"), QStringLiteral("WayBill.xltx"), QStringLiteral("^Code")},
        {9, QStringLiteral("Заявка на склад"), QStringLiteral("dsDoc_WHOrd"),
         QStringLiteral("@id_WHOrd"), QStringLiteral("dsDoc_WHOrdWare"),
         QStringLiteral("WHOrd.xltx"), QStringLiteral("^Numb"), false},
    };
    return kinds;
}

// The right that OpenDocument demands before any document is created or loaded.
constexpr int DocumentsRight = 26;

// Closing first lets the same data set be reopened with another provider or id; the call sends a
// null integer @RETURN_VALUE alongside the single integer id parameter.
void openOn(ClientDataSet &dataSet, ServerConnection &connection, const QString &provider,
            const QString &param, const QVariant &value)
{
    dataSet.close();
    dataSet.setConnection(&connection);
    dataSet.setProviderName(provider);
    dataSet.setParams({{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, QVariant()},
                       {param, FieldType::Integer, value}});
    dataSet.open();
}

} // namespace

// A linear scan over the nine entries; any type outside the table, such as 0 or 10, gives nullptr.
const DocKind *docKind(int type)
{
    for (const DocKind &kind : kindTable()) {
        if (kind.type == type)
            return &kind;
    }
    return nullptr;
}

// Only references to the kind and the connection are kept, so both must outlive the document;
// kinds from docKind live in the static table.
TDocBase::TDocBase(const DocKind &kind, const TDocOpenParams &params, ServerConnection &connection)
    : m_kind(kind), m_params(params), m_connection(connection)
{
}

TDocBase::~TDocBase() = default;

void TDocBase::LoadDocument()
{
    // The header loads first because the currency list below is opened for its id_business and
    // positioned on its id_DocCur.
    openOn(m_header, m_connection, m_kind.headerProvider, m_kind.param, m_params.DocId);
    // The server refuses unknown documents; an empty answer is refused here all the same, so
    // that no blank form is ever printed.
    if (m_header.isEmpty())
        throw VeskError(QStringLiteral("Документ не найден"));
    // A document with no number takes its id as the number, so that the workbook name "Счет № 42"
    // is never left without one; the edit changes only the client's copy.
    if (Field *number = m_header.findField(QStringLiteral("Doc_Num")); number && number->isNull()) {
        m_header.edit();
        number->setValue(QString::number(m_params.DocId));
        m_header.post();
    }

    // Closing and clearing the fields makes a repeated load rebuild the lines structure from
    // scratch rather than add fields to the old one.
    m_lines.close();
    m_lines.clearFields();
    if (!m_kind.linesProvider.isEmpty()) {
        ClientDataSet raw;
        openOn(raw, m_connection, m_kind.linesProvider, m_kind.param, m_params.DocId);
        const QList<FieldDef> own = raw.fieldDefs();
        for (const FieldDef &def : own)
            m_lines.addField({def.name, def.type, def.size});
        for (const FieldDef &def : computedLineFields())
            m_lines.addField(def);
        m_lines.createDataSet();
        int position = 0;
        for (raw.first(); !raw.eof(); raw.next()) {
            m_lines.append();
            // Copying by index works because the server's fields were added first and so hold
            // indexes 0 to own.size() - 1; the computed fields follow them.
            for (int i = 0; i < own.size(); ++i)
                m_lines.field(i)->setValue(raw.field(i)->value());
            // The pre-increment numbers lines from 1: the first line gets position 1.
            computeLine(m_lines, ++position);
            m_lines.post();
        }
        m_lines.mergeChangeLog();
        // Leaves the cursor on the first line for the filling.
        m_lines.first();
    }

    if (m_kind.currencies) {
        openOn(m_currencies, m_connection, QStringLiteral("dsDocCurGetList"),
               QStringLiteral("@id_Bsn"), value(QStringLiteral("id_business")));
        const QVariant currency = value(QStringLiteral("id_DocCur"));
        // When the document has no currency or its id is not in the list, the cursor rests on the
        // first entry; currencyName and minorName then compare that entry's id with the
        // document's, so a mismatched entry never supplies a name.
        if (currency.isNull() ||
            !m_currencies.locate(QStringLiteral("id_DocCur"), currency))
            m_currencies.first();
    }
}

// Kinds without a Numb field are left untouched by this default.
void TDocBase::computeLine(ClientDataSet &lines, int position)
{
    if (Field *number = lines.findField(QStringLiteral("Numb")))
        number->setValue(position);
}

QString TDocBase::currencyName() const
{
    const QString stored = text(QStringLiteral("DocCurName"));
    // A name stored with the document always wins; the list is consulted only when that name is
    // empty and the list is open and not empty.
    if (!stored.isEmpty() || !m_currencies.isActive() || m_currencies.isEmpty())
        return stored;
    const QVariant own = value(QStringLiteral("id_DocCur"));
    const Field *id = m_currencies.findField(QStringLiteral("id_DocCur"));
    // Only the document's own currency may name it; another one of the list never does.
    if (own.isNull() || !id || id->value() != own)
        return stored;
    return m_currencies.fieldByName(QStringLiteral("DocCurName"))->asString();
}

QString TDocBase::minorName() const
{
    const QString stored = text(QStringLiteral("DocCurPartName"));
    if (!stored.isEmpty() || !m_currencies.isActive() || m_currencies.isEmpty())
        return stored;
    const QVariant own = value(QStringLiteral("id_DocCur"));
    const Field *id = m_currencies.findField(QStringLiteral("id_DocCur"));
    // The same rule as currencyName, applied to the name of the currency's part.
    if (own.isNull() || !id || id->value() != own)
        return stored;
    return m_currencies.fieldByName(QStringLiteral("DocCurPartName"))->asString();
}

QString TDocBase::FillTemplate()
{
    // The workbook is written by the program itself: without a spreadsheet program it is still
    // made, and the user is told where it lies.
    const bool noProgram = sheet::SpreadsheetService::openingEnabled() &&
                           !sheet::SpreadsheetService::spreadsheetProgramAvailable();
    // A missing template is refused before the wait cursor appears, and the message shows the path
    // with the platform's own separators.
    const QString path = TemplateFill::templatePath(m_kind.templateFile);
    if (!QFileInfo::exists(path))
        throw VeskError(QStringLiteral("Не найден шаблон документа \"%1\": %2")
                            .arg(m_kind.caption, QDir::toNativeSeparators(path)));
    WaitCursor wait;
    const QString name = QStringLiteral("%1 № %2").arg(m_kind.caption, text(QStringLiteral("Doc_Num")));
    const QString stored =
        TemplateFill::run(path, name, [this](sheet::TemplateWorkbook &book) { fill(book); },
                          !noProgram);
    if (noProgram)
        Dialogs::information(m_parent, m_kind.caption,
                             QStringLiteral("Программа для просмотра книг не найдена. Документ "
                                            "сохранён в файле\n%1")
                                 .arg(QDir::toNativeSeparators(stored)));
    return stored;
}

void TDocBase::fill(sheet::TemplateWorkbook &book)
{
    // The kind's own markers do all the work; this public entry lets an already opened workbook be
    // filled without loading a template.
    fillMarkers(book);
}

bool TDocBase::put(sheet::TemplateWorkbook &book, const QString &marker, const QVariant &value)
{
    // Searches the whole workbook; false means the marker was not found and nothing was written.
    return ExcelPutMarker(book, std::nullopt, marker, value);
}

QString TDocBase::text(const QString &field) const
{
    // A missing field gives an empty string, not an error; value and decimal below behave the same
    // way.
    const Field *f = m_header.findField(field);
    return f ? f->asString() : QString();
}

QVariant TDocBase::value(const QString &field) const
{
    const Field *f = m_header.findField(field);
    return f ? f->value() : QVariant();
}

Decimal TDocBase::decimal(const QString &field) const
{
    const Field *f = m_header.findField(field);
    return f ? f->asDecimal() : Decimal();
}

Decimal TDocBase::vatRate() const
{
    const Decimal rate = decimal(QStringLiteral("VAT"));
    // The allowed range is 0 up to, but not including, 100: a rate of 20 passes and 100 is
    // refused, with its text shown using a comma, so 100.5 appears as "100,5".
    if (rate < Decimal() || rate >= Decimal::fromInt(100))
        throw VeskError(QStringLiteral("Ставка НДС документа %1 % вне пределов от 0 до 99,99 %")
                            .arg(rate.toString().replace(QLatin1Char('.'), QLatin1Char(','))));
    return rate;
}

Decimal TDocBase::linesSum(const QString &field) const
{
    Decimal total;
    const Field *f = m_lines.findField(field);
    if (!f)
        return total;
    const int index = f->index();
    // Reads each row by index, so the lines cursor does not move; Decimal values add exactly and
    // any other type goes through a double.
    for (int row = 0; row < m_lines.recordCount(); ++row) {
        const QVariant v = m_lines.valueAt(row, index);
        total += v.metaType() == QMetaType::fromType<Decimal>()
                     ? v.value<Decimal>()
                     : Decimal::fromDouble(VariantToFloat(v));
    }
    return total;
}

QString TDocBase::sumText(const QString &field) const
{
    // With no lines the text is empty rather than "0".
    if (lineCount() == 0)
        return QString();
    QString text = linesSum(field).toString();
    return text.replace(QLatin1Char('.'), formatSettings().decimalSeparator);
}

QString TDocBase::dateText(const QVariant &date)
{
    // Both null and invalid dates print as empty text.
    if (date.isNull() || !date.isValid())
        return QString();
    return FormatDateGenitive(QStringLiteral("dd mmmm yyyy г."), date.toDateTime());
}

void TDocBase::fillHeaderAndLines(sheet::TemplateWorkbook &book)
{
    // A null lines set makes the fill write header markers only, which is the case for kinds 2 and
    // 6.
    ExcelFillDocument(m_header, m_kind.linesProvider.isEmpty() ? nullptr : &m_lines, book,
                      m_kind.anchor);
}

QList<FieldDef> TDocBase::vatFamilyFields(const QString &vatValueName)
{
    // Seven fields; the caller chooses the name of the VAT amount field, so each kind keeps its
    // own column name.
    return {{QStringLiteral("Numb"), FieldType::Integer},
            {QStringLiteral("woVAT"), FieldType::Decimal},
            {vatValueName, FieldType::Decimal},
            {QStringLiteral("Price"), FieldType::Decimal},
            {QStringLiteral("Price0"), FieldType::Decimal},
            {QStringLiteral("Amount0"), FieldType::Float},
            {QStringLiteral("VAT"), FieldType::Decimal}};
}

void TDocBase::computeVatFamily(ClientDataSet &lines, int position, const QString &vatValueName,
                                bool grossPrice)
{
    // The rate is read and checked again for every line, so a bad rate stops loading at the first
    // line.
    const Decimal rate = vatRate();
    lines.fieldByName(QStringLiteral("Numb"))->setValue(position);
    const Decimal sum = lines.fieldByName(QStringLiteral("SummWare"))->asDecimal();
    // The VAT is taken out of the gross SummWare: with a sum of 120 and a rate of 20, vat =
    // 120·20/120 = 20 and net = 100.
    const Decimal vat = sum * rate / (Decimal::fromInt(100) + rate);
    const Decimal net = sum - vat;
    lines.fieldByName(vatValueName)->setValue(QVariant::fromValue(vat));
    if (Field *wo = lines.findField(QStringLiteral("woVAT")))
        wo->setValue(QVariant::fromValue(net));
    const Decimal amount =
        Decimal::fromDouble(lines.fieldByName(QStringLiteral("Amount"))->asFloat());
    QVariant price;
    // A zero amount leaves the price null instead of dividing by zero; with an amount of 4 the
    // example gives a net price of 25 or a gross price of 30.
    if (amount != Decimal())
        price = QVariant::fromValue((grossPrice ? sum : net) / amount);
    lines.fieldByName(QStringLiteral("Price"))->setValue(price);
    lines.fieldByName(QStringLiteral("Price0"))->setValue(price);
    lines.fieldByName(QStringLiteral("Amount0"))
        ->setValue(lines.fieldByName(QStringLiteral("Amount"))->value());
}

QString OpenDocument(int type, QWidget *parent, const TDocOpenParams &params)
{
    const DocKind *kind = docKind(type);
    if (!kind)
        throw VeskError(QStringLiteral("Неизвестный вид документа: %1").arg(type));
    // The right is checked before the document object is created or the server is asked for
    // anything.
    DM->RequireRight(DocumentsRight, QVariant());
    std::unique_ptr<TDocBase> document = createDocument(*kind, params, DM->connection());
    document->setParentWindow(parent);
    try {
        document->LoadDocument();
        return document->FillTemplate();
    } catch (const VeskError &error) {
        throw VeskError(error.message());
    }
}

} // namespace vesk
