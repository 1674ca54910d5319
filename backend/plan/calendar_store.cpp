/*
 * Gives each event the sequence number its export needs, by comparing its due day and amount with
 * the row stored for the same debt and month. New and changed events are written back within the
 * transaction that read them, committed only after the last one. Failures from opening the
 * database or from the statements leave through one exit, which logs them.
 */
#include "backend/plan/calendar_store.hpp"

#include "backend/store/connection.hpp"
#include "base/log.hpp"

namespace plan {
namespace {

constexpr const char* kSelectEvent =
    "SELECT `due`,`amount`,`sequence` FROM `calendar_events` WHERE `debt_id` = ? AND `month` = ?";
// SQLite accepts this conflict clause only while a unique index or primary key covers exactly
// `debt_id` and `month`.
constexpr const char* kUpsertEvent =
    "INSERT INTO `calendar_events` (`debt_id`,`month`,`due`,`amount`,`sequence`) VALUES (?,?,?,?,?) "
    "ON CONFLICT(`debt_id`,`month`) DO UPDATE SET `due` = excluded.`due`, `amount` = excluded.`amount`, "
    "`sequence` = excluded.`sequence`";

}  // namespace

base::StatusOr<std::vector<int>> EventSequences(const std::string& path, const std::vector<CalendarEvent>& events) {
  store::Opened opened = store::Open(path, store::Version::Dismissals, store::Access::Write);
  base::Status status = opened.status;
  std::vector<int> sequences;
  if (status.ok()) {
    store::Connection& connection = *opened.connection;
    status = store::Guarded([&] {
      store::Transaction transaction(connection, store::Transaction::Kind::Write);
      store::Statement select(connection, kSelectEvent);
      store::Statement upsert(connection, kUpsertEvent);
      sequences.reserve(events.size());
      for (const CalendarEvent& event : events) {
        const std::string month = MonthText(event.month);
        const std::string due = DateText(event.due);
        const std::string amount = CentsText(event.amount);
        select.bind(1, event.debtId);
        select.bind(2, month);
        int sequence = 0;
        bool same = false;
        // With a stored sequence of 2, an unchanged event gets 2 and a moved one 3. Without a row,
        // `same` stays false, so the event is inserted with 0.
        if (select.executeStep()) {
          same = select.getColumn(0).getString() == due && select.getColumn(1).getString() == amount;
          sequence = select.getColumn(2).getInt() + (same ? 0 : 1);
        }
        // SQLite refuses new bindings on a stepped statement until it is reset.
        select.reset();
        // Added before the skip below, so unchanged events keep their place in the result.
        sequences.push_back(sequence);
        if (same) continue;
        upsert.bind(1, event.debtId);
        upsert.bind(2, month);
        upsert.bind(3, due);
        upsert.bind(4, amount);
        upsert.bind(5, sequence);
        upsert.exec();
        upsert.reset();
      }
      transaction.Commit();
    });
  }
  if (status.ok()) return sequences;
  std::string text = "keep the calendar's events in " + path + ": " + status.message();
  base::LogError(text);
  return base::Status::Failure(std::move(text));
}

}  // namespace plan
