#pragma once

#include "VeskError.h"

namespace vesk::wire {

// A malformed frame or message; the text says what is wrong. Once a stream has produced one,
// it is out of step and the connection carrying it must be closed.
class WireError : public VeskError
{
public:
    using VeskError::VeskError;
};

} // namespace vesk::wire
