// Writes calendars for the checks with Python's icalendar and calcurse
// (calendar_python_test.py).
//   calendar_writer NAME       the calendar of a fixed plan to standard output: start 2028-01,
//                              budget 275.00, no interest, a reminder 3 days ahead, exported at
//                              2027-12-28 13:20:00 UTC; NAME is the fourth debt's, whose round
//                              trip the check looks at.
//   calendar_writer --twice D  the two exports of calendar_exports.hpp, made on D/debt.db (D is
//                              taken for the home), into D/first.ics and D/second.ics.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "backend/plan/calendar.hpp"
#include "tests/plan/calendar_exports.hpp"

namespace {

int ExportTwice(const std::string& folder) {
  setenv("HOME", folder.c_str(), 1);
  const calendar_exports::Exports exports = calendar_exports::ExportTwice();
  if (!exports.error.empty()) {
    std::cerr << exports.error << "\n";
    return 1;
  }
  std::ofstream(folder + "/first.ics", std::ios::binary) << exports.first;
  std::ofstream(folder + "/second.ics", std::ios::binary) << exports.second;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--twice") return ExportTwice(argv[2]);
  if (argc != 2) {
    std::cerr << "usage: calendar_writer NAME | calendar_writer --twice FOLDER\n";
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
