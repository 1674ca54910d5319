/*
 * Pins down two text conversions as tables of input and exact output: a save report rendered as
 * JSON, and a folder path shortened for display. The tables share no state, so a row can be added
 * to either alone. The JSON is compared as a whole string, so key order and escaping are part of
 * what is checked.
 */
#include "shell/desktop/save_report.hpp"

#include <gtest/gtest.h>

namespace shell::desktop {
namespace {

// Fields an outcome does not use hold the word ignored, so a leak of one into the text fails the
// comparison.
TEST(SaveReport, EachOutcomeCarriesWhatThePageShowsAsJsonText) {
  struct Case {
    SaveReport report;
    const char* json;
  } cases[] = {
      {{"blob:tallowin://app/1", SaveReport::Outcome::kSaved, "debts.csv", "~/Downloads", "ignored"},
       R"({"save":{"address":"blob:tallowin://app/1","outcome":"saved","file":"debts.csv","folder":"~/Downloads"}})"},
      {{"blob:tallowin://app/2", SaveReport::Outcome::kFailed, "ignored", "ignored", "No space left on device"},
       R"({"save":{"address":"blob:tallowin://app/2","outcome":"failed","reason":"No space left on device"}})"},
      {{"blob:tallowin://app/3", SaveReport::Outcome::kCancelled, "ignored", "ignored", "ignored"},
       R"({"save":{"address":"blob:tallowin://app/3","outcome":"cancelled"}})"},
      // A file name is the user's own text: quotes, markup and bytes that are not UTF-8.
      {{"a", SaveReport::Outcome::kSaved, "\"<b>\xff.csv", "/tmp", ""},
       "{\"save\":{\"address\":\"a\",\"outcome\":\"saved\",\"file\":\"\\\"\\u003cb\\u003e\xef\xbf\xbd.csv\",\"folder\":\"/tmp\"}}"},
  };
  for (const Case& c : cases) EXPECT_EQ(SaveReportJson(c.report), c.json);
}

// The home folder must match up to a path separator: with /home/zoe as home, /home/zoe2/Downloads
// stays whole. A home of / or an empty one shortens nothing.
TEST(SaveReport, AFolderUnderHomeIsShortenedWithATilde) {
  struct Case {
    const char* folder;
    const char* home;
    const char* shown;
  } cases[] = {
      {"/home/zoe/Downloads", "/home/zoe", "~/Downloads"},
      {"/home/zoe/Downloads", "/home/zoe/", "~/Downloads"},
      {"/home/zoe", "/home/zoe", "~"},
      {"/home/zoe2/Downloads", "/home/zoe", "/home/zoe2/Downloads"},
      {"/media/usb", "/home/zoe", "/media/usb"},
      {"/tmp", "/", "/tmp"},
      {"/tmp", "", "/tmp"},
      {"C:\\Users\\Zo\xc3\xab\\Downloads", "", "C:\\Users\\Zo\xc3\xab\\Downloads"},
  };
  for (const Case& c : cases) EXPECT_EQ(FolderForReading(c.folder, c.home), c.shown) << c.folder << " " << c.home;
}

}  // namespace
}  // namespace shell::desktop
