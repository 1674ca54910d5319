#pragma once

#include "base/clock.hpp"
#include "base/status.hpp"

namespace SQLite {
class Database;
}

namespace backup {

// Checks what an imported document wrote into `database` (the tables of debt.db) as the bound
// operations check what they are given, `today` being the last day an entry or a balance
// date may have: each entry's kind, date, amounts and note, its balances following from the
// one before it and from its own amount, each debt's entries leading to its Total Amount (or
// to a later edit of it), balance dates, and the kept plans' days, months, amounts and
// balances. The first fault is the refusal, naming the item: "Entry 14 of Car: 2027-02-30 is
// not a date."
base::Status CheckImported(SQLite::Database& database, const base::Date& today);

}  // namespace backup
