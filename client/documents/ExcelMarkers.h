#pragma once

#include "TemplateWorkbook.h"

#include <QString>
#include <QVariant>
#include <optional>

// The marker engine of the document templates: a marker is a cell whose whole text is "^"
// followed by a field name; the engine replaces markers with the values of a record and
// repeats the anchor row of a table once per record.
namespace vesk {

class ClientDataSet;
class Field;
class MarkerCanvas;

// The value a field puts into a cell: money as a number, codes (INN, KPP, BIK) and texts as
// text that stays text ("'" in front), dates as dates ("" when empty), the rest as it is.
QVariant ExcelFieldValue(const Field &field);

// Puts `value` into the first cell of `range` (the whole sheet when none) whose whole text is
// `marker`; booleans become "Да"/"Нет". With a canvas the row grows to show the text.
// Returns whether the marker was found.
bool ExcelPutMarker(sheet::TemplateWorkbook &book, const std::optional<sheet::CellRange> &range,
                    const QString &marker, const QVariant &value,
                    const MarkerCanvas *canvas = nullptr);

// Puts every field of the current record at "^Name", then "^Name2", "^Name3" ... while found.
void ExcelFillRecord(const ClientDataSet &dataSet, sheet::TemplateWorkbook &book,
                     const std::optional<sheet::CellRange> &range,
                     const MarkerCanvas *canvas = nullptr);

// One row per record at the row of `anchor`: the row is copied for every record but the
// last, which fills the template row itself. No records: the template row gets the empty
// values. Moves the dataset's cursor.
void ExcelFillTable(ClientDataSet &dataSet, sheet::TemplateWorkbook &book, const QString &anchor);

// The header first (its markers sought in the whole sheet), then the lines on the anchor.
void ExcelFillDocument(const ClientDataSet &header, ClientDataSet *lines,
                       sheet::TemplateWorkbook &book, const QString &anchor);

// "Name, address, р/с account в bank, БИК bik, корр/с account"; empty parts are left out.
QString RequisitesLine(const QString &name, const QString &address, const QString &account,
                       const QString &bank, const QString &bik, const QString &corrAccount);

// Puts the number of continuation sheets at "^PageCount": the page breaks of the printout in
// words, or "-----------" when it fits one page.
void ContinuationSheets(sheet::TemplateWorkbook &book);

} // namespace vesk
