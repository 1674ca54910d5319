#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "backend/debt/debt.hpp"
#include "backend/ledger/payments.hpp"
#include "backend/plan/plan.hpp"
#include "base/clock.hpp"
#include "base/status.hpp"

namespace plan {

// The planner bound to the page. Every question reads the debts from the debt service at
// the time it is asked, so a plan always matches what is stored; nothing stored changes.
// The page's last choices live in <config>/tallowin/plan.json. A plan the user keeps goes into
// the debt database `database` (the debt service's file, beside the ledger), whose entries
// Track compares it with.
class Planner {
 public:
  using Today = std::function<base::Date()>;

  explicit Planner(debt::Debt& debts, std::string database = "", Today today = base::LocalToday);

  // The answer JSON for a request, or the plain-text reason it is refused.
  std::pair<std::string, base::Status> Plan(std::string request);
  // The plan of the request at each of the budgets listed (plan_json.hpp's PlansAnswer), as
  // the budget slider asks for the budgets around the one shown.
  std::pair<std::string, base::Status> Plans(std::string request, std::string budgets);
  // {"budget":"1234.56"}: the smallest budget that is debt-free by `debtFree` ("YYYY-MM").
  std::pair<std::string, base::Status> BudgetFor(std::string request, std::string debtFree);
  // The plan's payments as iCalendar text, each with its due date and a reminder;
  // `options` is {"months":12,"remindDays":3}.
  std::pair<std::string, base::Status> Calendar(std::string request, std::string options);

  // Makes the plan for the request, as Plan does, and keeps it as the plan in force:
  // {"kept":"2027-01-02","start":"2027-01","months":52,"debtFree":"2031-04"} (both null when
  // it is not paid off within 100 years).
  std::pair<std::string, base::Status> Keep(std::string request);
  // The plan in force against the ledger, month by month from its start through this month,
  // and debt by debt; "null" when no plan was kept.
  std::pair<std::string, base::Status> Track();

  // The saved choices as a JSON object; the defaults when there are none or the file is
  // damaged (logged once, the file left in place). A file whose months are payment numbers
  // (as saved before they were dated) is rewritten once with calendar months, counted from
  // the month it was written in.
  std::pair<std::string, base::Status> ReadChoices();
  // Each debt's payment of the month `year`-`month` (1..12): the kept plan's for the debts it
  // planned, when it runs in that month; else the first month's of the saved choices' plan
  // started in that month. A debt either leaves out, or one neither can be made for, is not
  // in it.
  std::map<int64_t, ledger::DueAmount> DueAmounts(int year, int month);
  base::Status SaveChoices(std::string choices);

 private:
  debt::Debt& debts_;
  const std::string database_;
  const Today today_;
  std::mutex keepMutex_;
  plan::Plan keepWorkspace_;  // the last plan kept, so the next one reuses its memory
  // The last plan, kept so the next one reuses its memory; plans are made one at a time.
  std::mutex workspaceMutex_;
  plan::Plan workspace_;
  std::mutex choicesMutex_;
  bool damageLogged_ = false;
  bool convertLogged_ = false;
};

// tallowin/plan.json in the user's settings folder (base::UserConfigDirectory):
// $XDG_CONFIG_HOME/tallowin/plan.json, or ~/.config/tallowin/plan.json when it is unset or
// not an absolute path; %APPDATA%\tallowin\plan.json on Windows.
std::string ChoicesPath();

}  // namespace plan
