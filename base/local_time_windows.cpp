#include "base/local_time.hpp"

namespace base {

// The offset is the local calendar time read back as if it were UTC, less the moment itself.
LocalTime LocalTimeAt(std::time_t moment) {
  LocalTime local;
  if (localtime_s(&local.fields, &moment) != 0) {
    gmtime_s(&local.fields, &moment);
    return local;
  }
  std::tm fields = local.fields;
  const std::time_t asUtc = _mkgmtime(&fields);
  if (asUtc != -1) local.utcOffsetSeconds = static_cast<long>(asUtc - moment);
  return local;
}

}  // namespace base
