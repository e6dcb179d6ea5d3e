/*
 * Reads a saved report dataset, collects its (operation, accounting id) pairs and sends one
 * ExpSetID call per pair inside a single server transaction. Every check on the file finishes
 * before the transaction opens.
 */
#include "ArcReport.h"

#include "ClientDataSet.h"
#include "DataSetTools.h"
#include "ServerConnection.h"
#include "VeskError.h"

#include <QFileInfo>

namespace vesk {

namespace {

// Accepts integer and fractional numeric field types; whether each value is whole is checked per
// row in LoadReportFile.
bool isWholeNumber(const Field *field)
{
    switch (field->dataType()) {
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::Float:
    case FieldType::Decimal:
        return true;
    default:
        return false;
    }
}

} // namespace

int LoadReportFile(const QString &path, ServerConnection &connection)
{
    // Only the file name, not the full path, appears in error messages.
    const QString name = QFileInfo(path).fileName();
    ClientDataSet report;
    try {
        // Load errors are raised again with the file name and a note that the file is not an
        // accounting report.
        report.loadFromFile(path);
    } catch (const VeskError &error) {
        throw VeskError(QStringLiteral("Файл «%1» не является отчетом системы учета: %2")
                            .arg(name, error.message()));
    }
    const Field *operation = report.findField(QStringLiteral("id_Vesk_Oper"));
    const Field *accounting = report.findField(QStringLiteral("id_Oper"));
    // Both fields must exist and be numeric before any row is read.
    if (!operation || !accounting || !isWholeNumber(operation) || !isWholeNumber(accounting)) {
        throw VeskError(QStringLiteral("Файл «%1» не является отчетом системы учета: в нем нет "
                                       "числовых полей id_Vesk_Oper и id_Oper")
                            .arg(name));
    }
    QList<QPair<qint64, qint64>> pairs; // operation, accounting id
    int row = 0;
    // row counts from 1, so the error message names the row as a user would count it.
    for (report.first(); !report.eof(); report.next()) {
        ++row;
        const QVariant op = operation->value();
        const QVariant acc = accounting->value();
        const double opNumber = op.toDouble();
        const double accNumber = acc.toDouble();
        // Each id must be present, at least 1, and a whole number; for example, 12.5 or 0 in
        // either field refuses the whole file.
        if (op.isNull() || acc.isNull() || opNumber < 1 || accNumber < 1
            || opNumber != qint64(opNumber) || accNumber != qint64(accNumber)) {
            throw VeskError(QStringLiteral("Отчет «%1» поврежден: в строке %2 нет номера операции "
                                           "или номера в системе учета")
                                .arg(name)
                                .arg(row));
        }
        pairs.append({qint64(opNumber), qint64(accNumber)});
    }
    // The transaction opens only after every row has passed, so a bad row leaves the server
    // untouched.
    ServerBeginTrans(connection);
    try {
        for (const auto &[op, acc] : pairs) {
            // The server procedure takes the accounting id first and the operation id second, the
            // reverse of how the pair is stored.
            QVariantList args{acc, op};
            // Any reply other than 1 counts as a refusal of that operation and stops the whole
            // import.
            if (connection.call(QStringLiteral("ExpSetID"), args).toInt() != 1) {
                throw VeskError(
                    QStringLiteral("Операция %1 не отмечена как переданная в систему учета")
                        .arg(op));
            }
        }
    } catch (...) {
        // Any exception, including a refusal thrown just above, rolls back every mark made so far
        // and is then raised again to the caller.
        ServerRollbackTrans(connection);
        throw;
    }
    ServerCommitTrans(connection);
    // The count equals the number of data rows in the file, since each row becomes exactly one
    // call.
    return int(pairs.size());
}

} // namespace vesk
