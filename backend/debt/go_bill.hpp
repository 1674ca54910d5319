#pragma once

#include <cstdint>
#include <string>

namespace debt {

// One debt of the user. The four amounts are opaque text: only the page reads them as numbers.
struct GoBill {
  int64_t ID = 0;  // 0: no identity yet; the database store gives one on the first save
  int64_t DueDay = 0;
  std::string Name;
  std::string DebtType;
  std::string Total;
  std::string MonthlyMin;
  std::string MonthlyActual;
  std::string Interest;

  bool operator==(const GoBill&) const = default;
};

// A record of the legacy debt file; converted once into a GoBill by the legacy import.
struct OldDebtItem {
  std::string Name;
  std::string Type;
  std::string Link;
  std::string Total;
  std::string Monthly;
  std::string Due;
  std::string Interest;

  bool operator==(const OldDebtItem&) const = default;
};

}  // namespace debt
