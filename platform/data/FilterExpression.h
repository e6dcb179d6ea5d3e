#pragma once

#include "DataPacket.h"

#include <QString>
#include <memory>

namespace vesk {

class RowStore;

// A filter text of a dataset ("(1=1) AND (OperVid<>201) AND (CheckDate IS NULL OR
// OperVid=201)", "F LIKE '%AB%' OR UPPER(F)='AB'", "D>='01.02.2026'") parsed once into a tree and
// evaluated per row without allocating. Supports AND, OR, NOT, parentheses,
// = <> < > <= >=, IS [NOT] NULL, LIKE with % and _ (ESCAPE 'c' makes them literal), UPPER(),
// LOWER(), TRUE/FALSE, field names (case-insensitive, also in [brackets]), numbers and quoted
// strings. A string compared with a date field is read as a date "dd.MM.yyyy" (optionally
// "hh:mm[:ss]").
// A comparison with a Null value is false.
class FilterExpression
{
public:
    // fields: the columns of the rows to be evaluated, in column order. Throws VeskError with
    // the position (1-based character) of a mistake; nesting is limited.
    FilterExpression(const QString &text, const QList<FieldDef> &fields, bool caseInsensitive);
    ~FilterExpression();
    FilterExpression(const FilterExpression &) = delete;
    FilterExpression &operator=(const FilterExpression &) = delete;

    // Non-const: UPPER()/LOWER() reuse buffers of the tree.
    bool matches(const RowStore &rows, int row);

    struct Node;

private:
    std::unique_ptr<Node> m_root;
};

} // namespace vesk
