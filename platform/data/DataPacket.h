#pragma once

#include "Decimal.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// Value-level types shared by the datasets, the wire protocol, packet files and the server.
//
// How values of each field type are held in a QVariant (an invalid QVariant is Null):
//   Integer, AutoInc -> qlonglong      Float -> double          Decimal -> vesk::Decimal
//   Boolean -> bool                    String, FixedString, Memo -> QString
//   DateTime -> QDateTime (local time) Bytes -> QByteArray
namespace vesk {

enum class FieldType { Integer, AutoInc, Float, Decimal, Boolean, String, FixedString, Memo, DateTime, Bytes };

// The names used on the wire and in packet files: "int", "autoinc", "float", "decimal", "bool",
// "string", "fixedstring", "memo", "datetime", "bytes".
QString fieldTypeName(FieldType type);
std::optional<FieldType> fieldTypeFromName(QStringView name);

// Converts a value to the representation its field type uses (see above); Null stays Null.
// Throws VeskError when the value cannot be converted.
QVariant normalizeValue(FieldType type, const QVariant &value);
// True when the value already holds the representation of its type (no conversion needed).
bool hasRepresentation(FieldType type, const QVariant &value);

struct FieldDef
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0; // characters of a string field; 0 otherwise
    bool readOnly = false;
    friend bool operator==(const FieldDef &, const FieldDef &) = default;
};

// A parameter of a provider (named like the server's stored-procedure parameters,
// "@RETURN_VALUE" first) with its output value written back after a call.
struct Param
{
    QString name;
    FieldType type = FieldType::Integer;
    QVariant value;
    friend bool operator==(const Param &, const Param &) = default;
};

// What a provider answers: field definitions, rows in field order and the parameters
// with their output values.
struct DataPacket
{
    QList<FieldDef> fields;
    QList<QVariantList> rows;
    QList<Param> params;
};

// One changed row sent back to a provider.
//   Insert: newValues holds every field of the new row.
//   Update: oldValues holds every field of the original row, newValues only the changed fields.
//   Delete: oldValues holds every field of the original row.
struct DeltaRow
{
    enum class Kind { Insert, Update, Delete };
    Kind kind = Kind::Insert;
    QVariantMap oldValues;
    QVariantMap newValues;
};

struct ApplyError
{
    int index = 0; // position of the row in the delta
    QString message;
};

struct ApplyResult
{
    int errorCount = 0;
    QList<ApplyError> errors;
};

} // namespace vesk
