#pragma once

#include "ClientDataSet.h"
#include "Decimal.h"
#include "TemplateWorkbook.h"

#include <QString>
#include <QVariant>
#include <memory>

class QWidget;

// What all nine kinds of stored document share: the kind table, the open parameters, the
// loading of a document from the server and the filling of its template.
namespace vesk {

class ServerConnection;

// The record every launcher receives; the journal sets the document id and the read-only flag.
struct TDocOpenParams
{
    qint32 DocId = -1;
    qint32 OperId = -1;
    bool IsMirr = false;
    bool ReadOnly = false;
    bool Detached = false;
    bool Spare1 = false;
    bool Spare2 = false;
};

struct DocKind
{
    int type = 0;
    QString caption;        // the document's name, also the stored workbook's
    QString headerProvider; // takes `param`
    QString param;
    QString linesProvider; // empty: the kind has no lines
    QString templateFile;  // in docs_templ
    QString anchor;        // the marker of the table row
    bool currencies = true;
};

// The kind of a journal row's Type (1 to 9), or nullptr.
const DocKind *docKind(int type);

// One stored document while it is opened: its header, its lines with their computed fields,
// and the document currencies of its business.
class TDocBase
{
public:
    TDocBase(const DocKind &kind, const TDocOpenParams &params, ServerConnection &connection);
    virtual ~TDocBase();
    TDocBase(const TDocBase &) = delete;
    TDocBase &operator=(const TDocBase &) = delete;

    // Reads the document; an unknown or disabled one is refused ("Документ не найден").
    void LoadDocument();
    // Fills the kind's template and hands the workbook to the user; returns its path.
    QString FillTemplate();
    // The filling alone, on an opened template (for tests and benchmarks).
    void fill(sheet::TemplateWorkbook &book);

    // The window messages of the filling are shown over.
    void setParentWindow(QWidget *parent) { m_parent = parent; }

    const ClientDataSet &header() const { return m_header; }
    const ClientDataSet &lines() const { return m_lines; }

    // The currency the document prints: the names stored with it, else those of its currency
    // in the list.
    QString currencyName() const;
    QString minorName() const;

protected:
    // The computed line fields of the kind, added after the server's.
    virtual QList<FieldDef> computedLineFields() const { return {}; }
    // Fills the computed fields of the line being appended; position counts from 1.
    virtual void computeLine(ClientDataSet &lines, int position);
    // The kind's markers, in their order, with the header and the lines.
    virtual void fillMarkers(sheet::TemplateWorkbook &book) = 0;

    // Helpers for the kinds.
    bool put(sheet::TemplateWorkbook &book, const QString &marker, const QVariant &value);
    QString text(const QString &field) const;        // a header field's text
    QVariant value(const QString &field) const;      // a header field's value
    Decimal decimal(const QString &field) const;     // Null counts 0
    // The VAT rate of the header; a rate outside 0..99.99 is refused.
    Decimal vatRate() const;
    Decimal linesSum(const QString &field) const;
    // The text of a sum aggregate: system decimal separator, only the decimals it needs,
    // empty without lines.
    QString sumText(const QString &field) const;
    int lineCount() const { return m_lines.recordCount(); }
    static QString dateText(const QVariant &date); // "dd mmmm yyyy г."
    void fillHeaderAndLines(sheet::TemplateWorkbook &book);
    // The VAT family of line fields: numbers, the VAT of the amount, the amount without it
    // and the price, net or gross.
    static QList<FieldDef> vatFamilyFields(const QString &vatValueName);
    void computeVatFamily(ClientDataSet &lines, int position, const QString &vatValueName,
                          bool grossPrice);

    const DocKind &m_kind;
    TDocOpenParams m_params;
    QWidget *m_parent = nullptr;
    ServerConnection &m_connection;
    ClientDataSet m_header;
    ClientDataSet m_lines;
    ClientDataSet m_currencies;
};

// The document object of a kind.
std::unique_ptr<TDocBase> createDocument(const DocKind &kind, const TDocOpenParams &params,
                                         ServerConnection &connection);

// The launcher of every kind: demands the documents right, loads the document and fills its
// template; returns the stored workbook's path. Failures are raised as VeskError in Russian.
QString OpenDocument(int type, QWidget *parent, const TDocOpenParams &params);

} // namespace vesk
