// Writes the calendar of a fixed plan to standard output for the check with Python's
// icalendar (calendar_python_test.py): start 2028-01, budget 275.00, no interest, a
// reminder 3 days ahead, exported at 2027-12-28 13:20:00 UTC. Its one argument is the
// name of the fourth debt, whose round trip the check looks at.
#include <iostream>

#include "backend/plan/calendar.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: calendar_writer NAME\n";
    return 2;
  }
  const auto bill = [](int64_t id, int64_t dueDay, std::string name, std::string total, std::string minimum) {
    return debt::GoBill{id, dueDay, std::move(name), "Other", std::move(total), minimum, minimum, "0"};
  };
  const plan::Portfolio portfolio = plan::ReadPortfolio({bill(1, 31, "Card", "300", "100"), bill(2, 5, "Phone", "50", "25"),
                                                         bill(3, 0, "Gym", "100", "50"), bill(4, 30, argv[1], "100", "100")});
  plan::Plan workspace;
  const auto [text, status] = plan::CalendarAnswer(portfolio, R"({"budget":"275.00","start":"2028-01"})",
                                                   R"({"months":12,"remindDays":3})", 0, 1'830'000'000, workspace);
  if (!status) {
    std::cerr << status.message() << "\n";
    return 1;
  }
  std::cout << text;
  return 0;
}
