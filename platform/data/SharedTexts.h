#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <optional>

namespace vesk {

// Texts that repeat down a column (names of goods, businesses, currencies, contractors)
// decoded once from UTF-8 and shared by every row that holds them, which saves most of the
// memory and time of reading a big column. A column whose texts mostly differ stops looking
// once it has seen many. One object per column.
class SharedTexts
{
public:
    // The text of the bytes (which the caller may reuse afterwards); nullopt when they are not
    // valid UTF-8.
    std::optional<QString> text(QByteArrayView utf8);

private:
    static constexpr qsizetype MaxDistinct = 4096;
    QHash<QByteArray, QString> m_seen;
    bool m_off = false;
};

} // namespace vesk
