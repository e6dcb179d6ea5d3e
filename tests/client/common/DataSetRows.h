#pragma once

#include "ClientDataSet.h"
#include "Field.h"

#include <QList>
#include <QVariantList>

namespace vesk::test {

// Appends the rows (values in field order) as the dataset's original data and goes to the
// first row.
inline void appendOriginalRows(ClientDataSet &data, const QList<QVariantList> &rows)
{
    for (const QVariantList &row : rows) {
        data.append();
        for (int i = 0; i < row.size(); ++i)
            data.field(i)->setValue(row[i]);
        data.post();
    }
    data.mergeChangeLog();
    data.first();
}

} // namespace vesk::test
