// The bound settings on a temporary home: the money format in settings.json.
#include "backend/settings/settings.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "backend/settings/money_formats.hpp"
#include "base/home.hpp"
#include "base/log.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/temp_home.hpp"

namespace {

using nlohmann::json;

// Runs settings::Settings against a temporary home and checks both sides of it: the texts and
// statuses that Read and Save return, and the bytes left in settings.json. The fixture works out
// the expected path by itself, so a test can plant a file with WriteFile or look at a save's
// result with FileText without going through the class under test. The tests of refused texts save
// a good format first and check that it survives. Tests that need another settings folder set the
// variable again, over the fixture's own setting.
bool OnWindows() { return base::CurrentPlatform() == base::Platform::Windows; }

// The variable that names the settings folder: APPDATA on Windows, XDG_CONFIG_HOME elsewhere.
std::string ConfigVariable() { return OnWindows() ? "APPDATA" : "XDG_CONFIG_HOME"; }

// Compared as exact text, so the key order counts: currency before locale, which is also how
// nlohmann::json dumps an object, since it sorts its keys.
constexpr const char* kDefault = R"({"currency":"USD","locale":"en-US"})";

class SettingsTest : public testing::Test {
 protected:
  // Without the variable, the settings folder is the home's own.
  std::string DefaultPath() const {
    return home_.File(OnWindows() ? "AppData/Roaming/tallowin/settings.json" : ".config/tallowin/settings.json");
  }

  // Replaces whatever the file held. The stream is a temporary that closes at the end of its
  // statement, so a read that follows sees all the bytes; binary mode keeps line ends as given.
  void WriteFile(const std::string& contents) {
    std::filesystem::create_directories(base::NativePath(base::FolderOf(DefaultPath())));
    std::ofstream(base::NativePath(DefaultPath()), std::ios::binary | std::ios::trunc) << contents;
  }

  // A file that cannot be opened gives "", the same as an empty one.
  std::string FileText() const {
    std::ifstream file(base::NativePath(DefaultPath()), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  // Declared first, so the variable is already out of the way when the home and the settings
  // object are built, and this object outlives both. A value set on the developer's machine would
  // otherwise lead the saves outside the temporary home.
  EnvironmentVariable config_{ConfigVariable(), std::nullopt};
  TempHome home_;
  settings::Settings settings_;
};

TEST_F(SettingsTest, NeverSavedTheyAreUsDollarsInTheUsFormat) {
  const auto [text, status] = settings_.Read();
  // A file that does not exist is no error: the defaults come with an ok status.
  EXPECT_TRUE(status.ok());
  EXPECT_EQ(text, kDefault);
  EXPECT_FALSE(std::filesystem::exists(base::NativePath(DefaultPath()))) << "reading writes nothing";
}

// The second text has its keys the other way round and the third has an extra one. Both must come
// back as currency, then locale, with nothing else.
TEST_F(SettingsTest, ASavedFormatComesBackAndIsKeptPrivate) {
  const char* saved[] = {R"({"currency":"EUR","locale":"de-DE"})", R"({"locale":"en-IN","currency":"INR"})",
                         R"({"currency":"CHF","locale":"de-CH","theme":"dark"})"};
  for (const char* text : saved) {
    ASSERT_TRUE(settings_.Save(text).ok()) << text;
    const json wanted = json::parse(text);
    EXPECT_EQ(settings_.Read().first,
              json({{"currency", wanted["currency"]}, {"locale", wanted["locale"]}}).dump())
        << text;
    EXPECT_EQ(FileText(), settings_.Read().first) << "only the money format is kept";
  }
  EXPECT_MODE_BITS(DefaultPath(), 0600);
  EXPECT_MODE_BITS(base::FolderOf(DefaultPath()), 0700);
  // A second object (the next start) reads the same.
  settings::Settings next;
  // The loop saved the CHF text last, so that is what the file holds, without its theme.
  EXPECT_EQ(next.Read().first, R"({"currency":"CHF","locale":"de-CH"})");
}

// Every currency offered has two decimals (the planner works in cents) and a few locales.
TEST_F(SettingsTest, EveryOfferedFormatCanBeSaved) {
  // An object from currency code to an array of locales. The list of codes below catches one that
  // is dropped; one that is added is covered by the second loop alone.
  const json offered = json::parse(settings::MoneyFormatsJson());
  for (const char* code : {"USD", "EUR", "GBP", "CAD", "AUD", "NZD", "CHF", "SEK", "NOK", "DKK", "PLN", "CZK", "INR",
                           "BRL", "MXN", "ZAR", "SGD", "HKD"}) {
    ASSERT_TRUE(offered.contains(code)) << code;
  }
  for (const auto& [currency, locales] : offered.items()) {
    ASSERT_FALSE(locales.empty()) << currency;
    for (const auto& locale : locales) {
      // Built by nlohmann::json, so the keys are already in the order Read returns and the texts
      // can be compared directly.
      const std::string text = json{{"currency", currency}, {"locale", locale}}.dump();
      EXPECT_TRUE(settings_.Save(text).ok()) << text;
      EXPECT_EQ(settings_.Read().first, text);
    }
  }
}

// Codes are matched by case, so "usd" and "en-gb" fail, and a locale must belong to its currency:
// "en-US" can be saved with USD but not with EUR. Only the start of each refusal is compared,
// which leaves the list of choices free to grow.
TEST_F(SettingsTest, OtherCodesAndLocalesAreRefusedAndNothingIsWritten) {
  ASSERT_TRUE(settings_.Save(R"({"currency":"GBP","locale":"en-GB"})").ok());
  const struct {
    const char* settings;
    const char* refusal;
  } cases[] = {
      {R"({"currency":"JPY","locale":"ja-JP"})", "The currency \"JPY\" is not offered; choose one of USD, EUR, GBP, "},
      {R"({"currency":"usd","locale":"en-US"})", "The currency \"usd\" is not offered; "},
      {R"({"currency":"","locale":"en-US"})", "The currency \"\" is not offered; "},
      {R"({"currency":"EUR","locale":"en-US"})", "The number format \"en-US\" is not offered for EUR; choose one of de-DE, "},
      {R"({"currency":"GBP","locale":"en-gb"})", "The number format \"en-gb\" is not offered for GBP; "},
      {R"({"currency":"INR","locale":"de-DE"})", "The number format \"de-DE\" is not offered for INR; "},
      {R"({"currency":"EUR"})", "The settings are not a JSON object with a currency and a number format."},
      {R"({"currency":"EUR","locale":7})", "The settings are not a JSON object with a currency and a number format."},
      {R"(["EUR","de-DE"])", "The settings are not a JSON object with a currency and a number format."},
      {"EUR/de-DE", "The settings are not a JSON object with a currency and a number format."},
  };
  for (const auto& example : cases) {
    const base::Status refused = settings_.Save(example.settings);
    EXPECT_TRUE(refused.message().starts_with(example.refusal)) << example.settings << " gave " << refused.message();
  }
  EXPECT_EQ(settings_.Read().first, R"({"currency":"GBP","locale":"en-GB"})");
}

// Damage is more than broken JSON: the third text parses but names a currency that is not offered,
// and the fourth lacks its locale. Each gets a Settings object of its own, whose three reads may
// log one error between them.
TEST_F(SettingsTest, ADamagedFileIsLoggedOnceAndLeftInPlace) {
  const char* damaged[] = {"{\"currency\":", "[]", R"({"currency":"JPY","locale":"ja-JP"})", R"({"currency":"EUR"})"};
  for (const char* contents : damaged) {
    settings::Settings fresh;
    WriteFile(contents);
    test_support::LogCapture log;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(fresh.Read().first, kDefault) << contents;
    ASSERT_EQ(log.Messages(base::LogLevel::Error).size(), 1u) << contents;
    EXPECT_NE(log.Messages(base::LogLevel::Error)[0].find(DefaultPath()), std::string::npos);
    EXPECT_EQ(FileText(), contents);
  }
}

// The fixture's settings_ was built before the variable changed here, yet its save must land in
// the new folder, so the path has to be worked out at the call and not kept from construction.
TEST_F(SettingsTest, TheConfigFolderComesFromXdgConfigHome) {
  SKIP_ON_WINDOWS("XDG_CONFIG_HOME is the POSIX desktops' settings folder");
  EnvironmentVariable config("XDG_CONFIG_HOME", home_.File("elsewhere"));
  EXPECT_EQ(settings::SettingsPath(), home_.File("elsewhere/tallowin/settings.json"));
  ASSERT_TRUE(settings_.Save(R"({"currency":"SEK","locale":"sv-SE"})").ok());
  EXPECT_TRUE(std::filesystem::exists(home_.File("elsewhere/tallowin/settings.json")));
}

TEST_F(SettingsTest, OnWindowsTheSettingsLiveInAppData) {
  SKIP_UNLESS_WINDOWS("%APPDATA% is the Windows settings folder");
  // The bytes c3 ab are ë in UTF-8, so the folder's name has both a space and a letter outside
  // ASCII.
  EnvironmentVariable config("APPDATA", home_.File("Roaming Zo\xc3\xab"));
  EXPECT_EQ(settings::SettingsPath(), home_.File("Roaming Zo\xc3\xab\\tallowin\\settings.json"));
  ASSERT_TRUE(settings_.Save(R"({"currency":"EUR","locale":"fr-FR"})").ok());
  EXPECT_EQ(settings_.Read().first, R"({"currency":"EUR","locale":"fr-FR"})");
  EXPECT_TRUE(std::filesystem::exists(home_.path() / base::NativePath("Roaming Zo\xc3\xab/tallowin/settings.json")));
}

TEST_F(SettingsTest, SavesThatCannotBeMadeAreRefused) {
  std::filesystem::create_directories(base::NativePath(DefaultPath()));  // a directory in the way
  test_support::LogCapture log;
  EXPECT_FALSE(settings_.Save(R"({"currency":"EUR","locale":"de-DE"})").ok());
  EXPECT_EQ(log.Messages(base::LogLevel::Error).size(), 1u);
  EXPECT_EQ(settings_.Read().first, kDefault);
  // This removes a directory only when it is empty and throws otherwise, so anything the failed
  // save had left inside would fail the test.
  std::filesystem::remove(base::NativePath(DefaultPath()));
  std::ofstream(base::NativePath(home_.File("settings-file"))) << "";
  EnvironmentVariable config(ConfigVariable(), home_.File("settings-file"));  // a file as the parent
  EXPECT_FALSE(settings_.Save(R"({"currency":"EUR","locale":"de-DE"})").ok());
}

// Depth 3 gives "x":[[[]]]. The brackets balance, so the text is valid JSON and only its depth or
// size can be refused. Its length is twice the depth plus 40.
std::string NestedSettings(size_t depth) {
  return R"({"currency":"EUR","locale":"de-DE","x":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

// Depth 60,000 makes 120,040 bytes, below 1 MiB (1,048,576), so the nesting is what is refused;
// depth 1,000,000 makes 2,000,040 and fails on size. The long x string is flat, so size alone
// refuses it. 1e999 does not fit a double, which the JSON parser reports as an error.
TEST_F(SettingsTest, SettingsNestedTooDeepOrTooLargeAreRefusedAndNothingIsWritten) {
  ASSERT_TRUE(settings_.Save(R"({"currency":"GBP","locale":"en-GB"})").ok());
  const std::string kept = FileText();
  const struct {
    std::string settings;
    const char* refusal;
  } cases[] = {
      {NestedSettings(60'000), "The settings nest deeper than 64 levels."},
      {NestedSettings(1'000'000), "The settings are larger than 1 MiB."},
      {R"({"currency":"EUR","locale":"de-DE","x":")" + std::string(1 << 20, 'x') + "\"}",
       "The settings are larger than 1 MiB."},
      {R"({"currency":"EUR","locale":"de-DE","x":1e999})",
       "The settings are not a JSON object with a currency and a number format."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(settings_.Save(c.settings).message(), c.refusal);
    EXPECT_EQ(FileText(), kept);
  }
  // A long currency is quoted only in part.
  const base::Status refused = settings_.Save(R"({"currency":")" + std::string(100'000, 'Q') + R"(","locale":"x"})");
  EXPECT_TRUE(refused.message().starts_with("The currency \"" + std::string(80, 'Q') + "...\" (100,000 characters) is not offered"))
      << refused.message().substr(0, 200);
}

TEST_F(SettingsTest, ASettingsFileNestedTooDeepReadsAsTheDefaultsLoggedOnceAndLeftInPlace) {
  // One depth on each side of the 1 MiB limit for saved texts; a file must read as the defaults
  // either way.
  for (const size_t depth : {size_t{60'000}, size_t{1'000'000}}) {
    const std::string deep = NestedSettings(depth);
    WriteFile(deep);
    settings::Settings fresh;
    test_support::LogCapture log;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(fresh.Read().first, kDefault);
    EXPECT_EQ(log.Messages(base::LogLevel::Error).size(), 1u);
    EXPECT_EQ(FileText(), deep);
  }
}

}  // namespace
