#pragma once

#include <cstdint>
#include <string>

namespace debt {

// One debt of the user, a row of go_bills. The four amounts and the rate are kept as the user
// typed them: the page, the ledger and the planner read them by the page's leading-number
// rule, and a text that reads as no number is stored and shown as it is.
struct GoBill {
  int64_t ID = 0;  // 0: no identity yet; the SQLite store gives one on the first save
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
