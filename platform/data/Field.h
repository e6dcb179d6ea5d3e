#pragma once

#include "DataPacket.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace vesk {

class ClientDataSet;

// One field of a ClientDataSet: its definition, its display settings and the accessors of its
// value in the dataset's current row (or the edit buffer while editing). Owned by the dataset;
// a Field pointer stays valid while the dataset lives and the field keeps its name across
// close/open.
class Field
{
public:
    Field(ClientDataSet *dataSet, const FieldDef &def, bool calculated);

    ClientDataSet *dataSet() const { return m_dataSet; }
    const FieldDef &def() const { return m_def; }
    const QString &fieldName() const { return m_def.name; }
    FieldType dataType() const { return m_def.type; }
    int size() const { return m_def.size; }
    bool isReadOnly() const { return m_def.readOnly; }
    void setReadOnly(bool readOnly) { m_def.readOnly = readOnly; }
    // Calculated fields are filled by the dataset's onCalcFields handler, never stored.
    bool isCalculated() const { return m_calculated; }
    // Neither read-only nor calculated: a value may be assigned.
    bool canModify() const { return !m_def.readOnly && !m_calculated; }
    // Position in ClientDataSet::fields().
    int index() const { return m_index; }

    // Delphi-style formats: "#,##0.00", "0.##" for numbers, "dd.mm.yyyy hh:nn" for dates.
    const QString &displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format) { m_displayFormat = format; }
    const QString &editMask() const { return m_editMask; }
    void setEditMask(const QString &mask) { m_editMask = mask; }
    const QString &displayLabel() const;
    void setDisplayLabel(const QString &label) { m_displayLabel = label; }

    // The value in the current row (Null when the dataset is inactive or empty).
    QVariant value() const;
    // The value the row had when it was loaded or last merged (for a new row: Null).
    QVariant oldValue() const;
    bool isNull() const;
    qint64 asInteger() const;      // Null -> 0
    double asFloat() const;        // Null -> 0
    QString asString() const;      // Null -> ""
    QDateTime asDateTime() const;  // Null -> invalid
    bool asBoolean() const;        // Null -> false
    Decimal asDecimal() const;     // Null -> 0
    // The value formatted with the display format (as grids show it).
    QString displayText() const;

    // Assigns in the edit buffer (dataset in Edit or Insert state) or, inside the
    // onCalcFields handler, a calculated field. The value is converted to the field's type;
    // throws VeskError when the state does not allow it or the value does not convert.
    void setValue(const QVariant &value);
    void clear() { setValue(QVariant()); }

private:
    friend class ClientDataSet;
    ClientDataSet *m_dataSet = nullptr; // not owned: the dataset owns the field
    FieldDef m_def;
    bool m_calculated = false;
    int m_index = -1;
    QString m_displayFormat;
    QString m_editMask;
    QString m_displayLabel;
};

} // namespace vesk
