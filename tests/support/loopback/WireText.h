#pragma once

#include "Message.h"

#include <QString>

// One-line texts of values and messages for tests: comparing these instead of the structs makes
// a failing compare show exactly what differed, down to the value's type.
namespace vesk::test {

QString wireText(const QVariant &value);
QString wireText(const wire::Request &request);
QString wireText(const wire::Response &response);

} // namespace vesk::test
