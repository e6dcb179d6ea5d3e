#pragma once

#include "LocalClock.h"
#include "PacketFile.h"

#include <QCborStreamWriter>
#include <memory>

namespace vesk {

class RowStore;

// Writes a packet file in the order it is laid out: first the given number of rows, then the
// given number of changes, each started by writeChange() and, for an insert or an update,
// followed by writeRow() with its values.
class PacketFileWriter
{
public:
    PacketFileWriter(const QList<FieldDef> &fields, qsizetype rows, qsizetype changes);
    ~PacketFileWriter();

    // A row from the first columns of a store, or from values in their field representation.
    void writeRow(const RowStore &store, int row);
    void writeRow(const QVariantList &values);
    void writeChange(PacketChange::Kind kind, int fileRow = -1);
    QByteArray finish();

private:
    void writeDecimal(qint64 units);
    void writeDateTime(qint64 localMSecs);
    void startRowValues();

    QList<FieldDef> m_fields;
    QByteArray m_bytes;
    std::unique_ptr<QCborStreamWriter> m_out;
    LocalClock m_clock;
    qsizetype m_rowsLeft = 0;
    qsizetype m_changesLeft = 0;
    bool m_changesStarted = false;
    bool m_inChange = false; // a change map waits for its values
};

} // namespace vesk
