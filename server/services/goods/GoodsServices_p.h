#pragma once

#include "DataPacket.h"

#include <QVariant>
#include <optional>

namespace vesk::server {

class ServiceRegistry;

// The goods catalogue is changed by the holders of this right only.
constexpr int GoodsCatalogueRight = 10;
constexpr qint64 NotSaved = -1;

// A category argument: Null, 0, negative ids and the marker -13 mean "none".
std::optional<qint64> categoryArgument(const QVariant &value);
// A text argument trimmed, Null when blank; throws when longer than the column holds.
QVariant optionalText(const QVariant &value, int maxLength, const QString &label);
// A required name trimmed; throws the message when blank.
QString requiredName(const QVariant &value, int maxLength, const QString &emptyMessage);
// Whether text contains part, in any letter case (Cyrillic included, which SQL's LIKE is not).
bool containsText(const QString &text, const QString &part);

void registerCategoryServices(ServiceRegistry &registry);
void registerWareServices(ServiceRegistry &registry);
void registerStockServices(ServiceRegistry &registry);

} // namespace vesk::server
