// The memory an import takes, measured from outside with /usr/bin/time -v:
//   build/bench/import_memory make doc.json 50   an export of about 50 MB (debts, entries, notes)
//   build/bench/import_memory read doc.json      only reads the file: the floor
//   build/bench/import_memory import doc.json    reads it and imports it into a home of its own
// The import's own memory is the peak of "import" less the peak of "read".
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "backend/backup/backups.hpp"
#include "backend/debt/debt.hpp"
#include "backend/debt/sqlite_store.hpp"
#include "base/atomic_file.hpp"
#include "base/json_string.hpp"
#include "base/money.hpp"
#include "tests/support/temp_home.hpp"

namespace {

// Debts of 100 entries each (payments of $1.00 at no interest), until the text reaches `bytes`;
// a fifth of it notes.
std::string Document(size_t bytes) {
  std::string debts;
  std::string entries;
  std::string notes(bytes / 5, 'n');
  int64_t entry = 0;
  for (int64_t debt = 1; debts.size() + entries.size() + notes.size() < bytes; ++debt) {
    const base::Cents start = 100000;
    base::Cents balance = start;
    for (int i = 0; i < 100; ++i, ++entry) {
      const std::string before = base::CentsText(balance);
      balance -= 100;
      entries += std::string(entries.empty() ? "" : ",") + "{\"id\":" + std::to_string(entry + 1) +
                 ",\"debtId\":" + std::to_string(debt) + ",\"paidOn\":\"2026-01-" + (i % 28 < 9 ? "0" : "") +
                 std::to_string(i % 28 + 1) + "\",\"amount\":\"1.00\",\"balanceBefore\":\"" + before +
                 "\",\"balanceAfter\":\"" + base::CentsText(balance) +
                 "\",\"createdAt\":\"2026-01-01T09:00:00Z\",\"kind\":\"payment\",\"interest\":\"0.00\",\"note\":\"\","
                 "\"knownBefore\":null}";
    }
    debts += std::string(debts.empty() ? "" : ",") + "{\"id\":" + std::to_string(debt) +
             ",\"dueDay\":5,\"name\":\"Debt " + std::to_string(debt) +
             "\",\"type\":\"Loan\",\"total\":\"" + base::CentsText(balance) +
             "\",\"monthlyMin\":\"25\",\"monthlyActual\":\"50\",\"interest\":\"5\",\"balanceDate\":\"2026-12-31\"}";
  }
  std::string text = R"({"format":"tallowin-export","version":1,"debts":[)" + debts + R"(],"entries":[)" + entries +
                     R"(],"keptPlans":[],"notes":)";
  base::AppendJsonString(text, notes);
  return text + R"(,"choices":null})";
}

std::string Read(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 2 ? argv[1] : "";
  if (mode == "make" && argc == 4) {
    const std::string text = Document(static_cast<size_t>(std::atoll(argv[3])) << 20);
    std::ofstream(argv[2], std::ios::binary) << text;
    std::printf("%zu bytes\n", text.size());
    return 0;
  }
  if ((mode != "read" && mode != "import") || argc != 3) {
    std::fprintf(stderr, "usage: import_memory make <path> <MB> | read <path> | import <path>\n");
    return 2;
  }
  std::string text = Read(argv[2]);
  if (mode == "read") {
    std::printf("%zu bytes read\n", text.size());
    return 0;
  }
  TempHome home;
  const backup::Places places{home.File("debt.db"), home.File("debt-notes.txt"), home.File("plan.json"),
                              home.File("backups")};
  auto deletions = std::make_shared<debt::Deletions>();
  debt::Debt debts(std::make_unique<debt::SqliteStore>(places.database, debt::FirstRun{}, [] { return base::Date{2027, 1, 1}; },
                                                       deletions));
  backup::Backups backups(debts, deletions, places, [] { std::tm now{}; now.tm_year = 127; now.tm_mday = 4; return now; });
  const auto [answer, status] = backups.Import(std::move(text));
  std::printf("%s\n", status.ok() ? answer.c_str() : status.message().c_str());
  return status.ok() ? 0 : 1;
}
