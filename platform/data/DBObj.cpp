#include "DBObj.h"

namespace vesk {

// Anchors the vtable of the family in one unit.
TDBObj::~TDBObj() = default;

} // namespace vesk
