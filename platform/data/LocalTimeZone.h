#pragma once

namespace vesk {

// Makes local-time conversions cheap for the rest of the process. With TZ unset, the C library
// re-checks the system zone file on every conversion, which makes decoding a large packet of
// date-times many times slower; naming the system zone file in TZ lets it read the file once.
// Call at the start of main(), before any thread starts. Does nothing when TZ is already set.
void cacheLocalTimeZone();

} // namespace vesk
