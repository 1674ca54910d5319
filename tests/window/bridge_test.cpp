// The page's calls through the real WebKit message handler of the real shell.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "program.hpp"

namespace window_test {
namespace {

TEST(BridgeInTheWebView, CallsRoundTripDownloadsWorkAndOtherOriginsCannotReachThem) {
  TempHome home;
  Program driver(WINDOW_DRIVER, home);
  const std::optional<int> status = driver.Wait(std::chrono::seconds(120));
  ASSERT_TRUE(status) << driver.Stderr();
  ASSERT_EQ(*status, 0) << driver.Stderr();
  const nlohmann::json out = nlohmann::json::parse(driver.Stdout());
  ASSERT_FALSE(out.contains("scriptError")) << out.dump();

  EXPECT_EQ(out["updated"], nullptr);
  EXPECT_EQ(out["notes"], "written by the page");
  EXPECT_EQ(out["created"], nullptr);
  EXPECT_EQ(out["debts"], nlohmann::json::parse(R"([{"id": 1, "dueDay": 31,
      "name": "Visa & Co", "type": "Credit Card", "total": "1200.50", "monthlyMin": "25",
      "monthlyActual": "50", "interest": "19.99"}])"));
  EXPECT_EQ(out["rejected"],
            "error parsing arguments: received 1 arguments to method "
            "'debt.Debt.RetrieveDebts', expected 0");
  EXPECT_EQ(out["parallel"][0], "written by the page");
  EXPECT_EQ(out["parallel"][1], out["debts"]);

  EXPECT_EQ(out["popupOpened"], false);
  EXPECT_EQ(out["location"], "tallowin://app/");
  EXPECT_EQ(out["notesAfterForgery"], "written by the page");
  EXPECT_EQ(home.Read("debt-notes.txt"), "written by the page");
  EXPECT_EQ(home.Read("debts.csv"), "Name,Type,Total,Interest\n") << "the blob download";

  const std::string err = driver.Stderr();
  EXPECT_NE(err.find("ERR | refused a navigation away from the page origin to data:"),
            std::string::npos) << err;
  EXPECT_NE(err.find("ERR | refused a new window for https://example.com/new"), std::string::npos);
  EXPECT_NE(err.find("ERR | refused a navigation away from the page origin to https://example.com/"),
            std::string::npos);
}

TEST(BridgeInTheWebView, AWebProcessThatEndsBeforeThePageLoadsEndsStartUpWithoutAWindow) {
  TempHome home;
  Program driver(WINDOW_DRIVER, home, {}, {"end-web-process-early"});
  const std::optional<int> status = driver.Wait(std::chrono::seconds(120));
  ASSERT_TRUE(status) << driver.Stderr();
  EXPECT_EQ(*status, 1) << "the run did not fail";
  EXPECT_NE(driver.Stderr().find("Error: the web view could not start: its web process was ended\n"),
            std::string::npos) << driver.Stderr();
  EXPECT_EQ(driver.Stdout(), "") << "the window was shown";
}

}  // namespace
}  // namespace window_test
