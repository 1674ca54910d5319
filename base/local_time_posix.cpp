/*
 * Takes both the calendar fields and the UTC offset from localtime_r.
 */
#include "base/local_time.hpp"

namespace base {

LocalTime LocalTimeAt(std::time_t moment) {
  LocalTime local;
  localtime_r(&moment, &local.fields);
  local.utcOffsetSeconds = local.fields.tm_gmtoff;
  return local;
}

}  // namespace base
