#pragma once

#include <string_view>

// The statement files of tests/ledger/statement_files, compiled in (tests/ledger/CMakeLists.txt)
// so that the suites read the same bytes on every platform.
namespace statement_files {

std::string_view CardOfx1252();
std::string_view CreditLineQfx();
std::string_view CardDayMonthQif();
std::string_view LoanMonthDayQif();
std::string_view CardAmountCsv();
std::string_view BankDebitCreditCsv();
std::string_view CardSemicolonCsv();

}  // namespace statement_files
