// The window's downloads with a save dialog that answers at once, on a real web view under a
// virtual display. The page origin's files come from a scheme handler of the test's own.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "shell/gtk/page_downloads.hpp"
#include "tests/support/log_capture.hpp"

namespace shell::gtk {
namespace {

namespace fs = std::filesystem;
using desktop::SaveReport;

// Must stay equal to the debts text in the page script below. There the raw string leaves \n for
// JavaScript to turn into a line end, so both come to the same bytes.
constexpr const char* kDebts = "Name,Type,Total,Interest\nVisa,Credit Card,1234.50,19.99\n";

// The page downloads as the program's page does: a link with a download attribute, clicked.
constexpr const char* kPage = R"(<!DOCTYPE html><title>downloads</title><script>
const debts = 'Name,Type,Total,Interest\nVisa,Credit Card,1234.50,19.99\n';
function save(name, megabytes) {
  const text = megabytes ? 'x'.repeat(megabytes * 1024 * 1024) : debts;
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([text], { type: 'text/csv' }));
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
}
</script>)";

// Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an empty
// string, which fails a comparison with the expected text.
std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Sorted because directory order is unspecified. Hidden names are listed too, so a leftover
// temporary entry shows up.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Answers each question with what `answer` says, and keeps the questions.
class AnsweringDialog : public SaveDialog {
 public:
  struct Question {
    std::string title, folder, name;
  };
  // Must be set before a download can reach the dialog, as calling an empty std::function throws.
  // Returning nullopt plays the user pressing cancel.
  std::function<std::optional<std::string>(const Question&)> answer;
  std::vector<Question> questions;

  // Calls done before returning, so the code under test gets its answer while still inside its own
  // call to Ask. The question is stored first, and the answer function sees that stored copy.
  void Ask(const std::string& title, const std::string& folder, const std::string& name,
           Answer done) override {
    questions.push_back({title, folder, name});
    done(answer(questions.back()));
  }
};

// The page origin's one document.
void ServePage(WebKitURISchemeRequest* request, gpointer) {
  // A length of -1 means the text ends at its null character. No destroy function is passed
  // because kPage is static, and the request keeps its own reference to the stream, so ours is
  // dropped below.
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, -1, nullptr);
  webkit_uri_scheme_request_finish(request, stream, -1, "text/html");
  g_object_unref(stream);
}

// Gives each test a temporary folder, an ephemeral web context with a loaded page, and a
// PageDownloads wired to the dialog and to reports_. Signals are delivered on the test's own
// thread while RunUntil turns the main loop, so a test has to keep turning it until what it waits
// for has happened.
class PageDownloadsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    // A writable array and not a pointer to a literal, because mkdtemp replaces the X characters
    // in place.
    char pattern[] = "/tmp/tallowin-downloads-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    folder_ = pattern;
    context_ = webkit_web_context_new_ephemeral();
    // Has to come before the load below, which needs a handler for the scheme.
    webkit_web_context_register_uri_scheme(context_, "tallowin", ServePage, nullptr, nullptr);
    // A new widget starts with a floating reference. Sinking it makes the fixture an owner, which
    // the unref in TearDown balances.
    view_ = WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new_with_context(context_)));
    downloads_.emplace(view_, dialog_, [this](const SaveReport& report) { reports_.push_back(report); });
    bool loaded = false;
    // The plus sign turns the lambda into a plain function pointer for the C interface. Such a
    // lambda cannot capture, so its state travels through the data pointer.
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, bool* done) {
                       if (event == WEBKIT_LOAD_FINISHED) *done = true;
                     }), &loaded);
    webkit_web_view_load_uri(view_, "tallowin://app/");
    ASSERT_TRUE(RunUntil([&] { return loaded; }));
    // loaded is a local variable, so a later load event would write to a dead address if the
    // handler stayed connected.
    g_signal_handlers_disconnect_by_data(view_, &loaded);
  }

  void TearDown() override {
    // Goes before the view and context it works with are released. Those are tested for null
    // because TearDown also runs after SetUp has stopped at a failed assertion.
    downloads_.reset();
    if (view_) g_object_unref(view_);
    if (context_) g_object_unref(context_);
    fs::remove_all(folder_);
  }

  // Runs the main loop until `done` holds or `limit` has passed.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, FALSE);
    // Asks once more, so a condition met by the very last iteration still counts. The loop polls
    // without blocking, which keeps the time limit in force even when no event arrives.
    return done();
  }

  // Has the page download a file of its own as `name`: the debts, or `megabytes` of text.
  void StartDownload(const std::string& name, int megabytes = 0) {
    // The name goes between single quotes as it stands, so it must hold no quote or backslash.
    // Given slow.csv and 256 the script is save('slow.csv', 256); a size of 0 is false in
    // JavaScript and selects the debts.
    const std::string script = "save('" + name + "', " + std::to_string(megabytes) + ")";
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  // Has the page download its file `name` and waits for the report.
  std::optional<SaveReport> Download(const std::string& name) {
    // Waits for the count to grow rather than for a first report, so a test can download several
    // times. An empty result means that no report came in time.
    const size_t before = reports_.size();
    StartDownload(name);
    if (!RunUntil([&] { return reports_.size() > before; })) return std::nullopt;
    return reports_.back();
  }

  fs::path folder_;
  AnsweringDialog dialog_;
  WebKitWebContext* context_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::vector<SaveReport> reports_;
  // Optional so that a test can destroy it early, as closing the window would, and build a new one
  // on the same view.
  std::optional<PageDownloads> downloads_;
};

TEST_F(PageDownloadsTest, SavesPrivatelyWhereTheDialogAnswersAndSaysWhere) {
  const fs::path chosen = folder_ / "my debts.csv";
  dialog_.answer = [&](const AnsweringDialog::Question&) { return chosen.string(); };
  // With the mask lifted, a file created with ordinary permissions would be open to others, so the
  // 0600 checked below must come from the code itself. The mask belongs to the whole process and
  // is put back before an assertion can leave the test.
  const mode_t previous = umask(0);
  const std::optional<SaveReport> report = Download("debts.csv");
  umask(previous);
  ASSERT_TRUE(report);
  ASSERT_EQ(dialog_.questions.size(), 1u);
  EXPECT_EQ(dialog_.questions[0].title, "Save debts.csv");
  EXPECT_EQ(dialog_.questions[0].name, "debts.csv");
  EXPECT_EQ(dialog_.questions[0].folder, DownloadsFolder());
  EXPECT_EQ(report->outcome, SaveReport::Outcome::kSaved);
  // The rest of a blob address is generated anew each time, so only its start can be compared.
  EXPECT_TRUE(report->address.starts_with("blob:tallowin://app/")) << report->address;
  EXPECT_EQ(report->file, "my debts.csv");
  EXPECT_EQ(report->folder, folder_.string());  // not under the home folder
  EXPECT_EQ(Slurp(chosen), kDebts);
  EXPECT_EQ(Names(folder_), std::vector<std::string>{"my debts.csv"}) << "nothing beside it";
  struct stat info {};
  ASSERT_EQ(stat(chosen.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(PageDownloadsTest, CancelWritesNothingAndAReplaceRefusedLeavesTheFileAsItWas) {
  const fs::path existing = folder_ / "debts.csv";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // download starts.
  std::ofstream(existing) << "the user's own file";
  // A replace refused in the dialog goes back to it; the user then cancels.
  dialog_.answer = [](const AnsweringDialog::Question&) { return std::nullopt; };
  // One name exists in the folder already and the other does not; a cancel must leave both cases
  // as they were.
  for (const char* name : {"debts.csv", "debt-payments.csv"}) {
    SCOPED_TRACE(name);
    const std::optional<SaveReport> report = Download(name);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->outcome, SaveReport::Outcome::kCancelled);
  }
  EXPECT_EQ(Slurp(existing), "the user's own file");
  EXPECT_EQ(Names(folder_), std::vector<std::string>{"debts.csv"});
}

TEST_F(PageDownloadsTest, AReplaceAgreedToInTheDialogReplacesTheFileWhole) {
  const fs::path existing = folder_ / "debts.csv";
  // 62 bytes against the 56 of kDebts, so writing over it without truncating would leave a tail
  // that the comparison catches.
  std::ofstream(existing) << "an older, longer file that must be replaced whole, not in part";
  dialog_.answer = [&](const AnsweringDialog::Question&) { return existing.string(); };
  const std::optional<SaveReport> report = Download("debts.csv");
  ASSERT_TRUE(report);
  EXPECT_EQ(report->outcome, SaveReport::Outcome::kSaved);
  EXPECT_EQ(Slurp(existing), kDebts);
  EXPECT_EQ(Names(folder_), std::vector<std::string>{"debts.csv"});
}

TEST_F(PageDownloadsTest, AFolderThatCannotBeWrittenIsAFailureWithItsReason) {
  // A file where the chosen folder should be: nothing can be created in it, even as root.
  std::ofstream(folder_ / "blocker") << "a file";
  dialog_.answer = [&](const AnsweringDialog::Question&) { return (folder_ / "blocker" / "debts.csv").string(); };
  // Installed before the download starts so that its error line is caught, and counted below to
  // show that one failure logs one line.
  test_support::LineCapture log(base::LogChannel::Tagged);
  const std::optional<SaveReport> report = Download("debts.csv");
  ASSERT_TRUE(report);
  EXPECT_EQ(report->outcome, SaveReport::Outcome::kFailed);
  // The system's text for ENOTDIR, without the path.
  EXPECT_EQ(report->reason, "Not a directory");
  EXPECT_EQ(Names(folder_), std::vector<std::string>{"blocker"});
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.Lines()[0].starts_with("ERR | a download failed (")) << log.Lines()[0];
}

TEST_F(PageDownloadsTest, ADownloadFromOutsideThePageOriginIsCancelledUnasked) {
  dialog_.answer = [&](const AnsweringDialog::Question&) { return (folder_ / "x.csv").string(); };
  test_support::LineCapture log(base::LogChannel::Tagged);
  WebKitDownload* download = webkit_web_view_download_uri(view_, "https://example.invalid/x.csv");
  // A refused download sends no report, so the log line is what shows that the refusal has
  // happened.
  ASSERT_TRUE(RunUntil([&] { return !log.Lines().empty(); }));
  // The condition is never true, so this turns the loop for the full half second and gives a late
  // question or report the chance to show itself.
  RunUntil([] { return false; }, std::chrono::milliseconds(500));  // a moment for anything else to happen
  g_object_unref(download);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{
                             "ERR | refused a download from outside the page origin: https://example.invalid/x.csv"});
  EXPECT_TRUE(dialog_.questions.empty());
  EXPECT_TRUE(reports_.empty());
  EXPECT_EQ(Names(folder_), std::vector<std::string>{});
}

TEST_F(PageDownloadsTest, ADownloadCutShortLeavesNoFile) {
  struct Case {
    const char* what;
    // Runs inside the download's own received-data signal. The second row therefore destroys
    // PageDownloads while a signal of its download is still being delivered.
    std::function<void(WebKitDownload*)> cut;
    std::optional<SaveReport::Outcome> reported;  // nothing when the window is gone
  };
  const std::vector<Case> cases = {
      {"cancelled", [](WebKitDownload* download) { webkit_download_cancel(download); },
       SaveReport::Outcome::kCancelled},
      {"the window closed", [this](WebKitDownload*) { downloads_.reset(); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The row that closes the window leaves this empty, so it is rebuilt when needed and the rows
    // can stand in any order.
    if (!downloads_) downloads_.emplace(view_, dialog_, [this](const SaveReport& r) { reports_.push_back(r); });
    reports_.clear();
    const fs::path chosen = folder_ / "slow.csv";
    dialog_.answer = [&](const AnsweringDialog::Question&) { return chosen.string(); };
    WebKitDownload* download = nullptr;
    // The page starts the download itself, so the context's signal is the way to get hold of it.
    // The handler takes a reference to keep the object alive past its end, released at the bottom
    // of the loop.
    const gulong started = g_signal_connect(context_, "download-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* d, WebKitDownload** out) { *out = WEBKIT_DOWNLOAD(g_object_ref(d)); }),
        &download);
    const mode_t previous = umask(0);
    // 256 * 1024 * 1024 is 268435456 bytes, enough for the first data to arrive with much still to
    // come.
    StartDownload("slow.csv", 256);
    ASSERT_TRUE(RunUntil([&] { return download != nullptr; }));
    g_signal_handler_disconnect(context_, started);
    // Cut at the first data written, while the rest is still to come.
    struct Cut {
      const Case* c;
      fs::path folder;
      std::vector<std::string> seen;
      mode_t mode = 0;
      bool done = false;
    } cut{&c, folder_, {}, 0, false};
    g_signal_connect(download, "received-data",
                     G_CALLBACK(+[](WebKitDownload* download, guint64, Cut* cut) {
                       // The signal comes again for further data, but the cut and the look at the
                       // folder belong to the first time only.
                       if (cut->done) return;
                       cut->done = true;
                       // Taken before the cut, which may remove what is there. The mode stays 0 if
                       // nothing is found.
                       cut->seen = Names(cut->folder);
                       struct stat info {};
                       if (!cut->seen.empty() && stat((cut->folder / cut->seen[0]).c_str(), &info) == 0) {
                         cut->mode = info.st_mode & (S_IFMT | 0777);
                       }
                       cut->c->cut(download);
                     }),
                     &cut);
    ASSERT_TRUE(RunUntil([&] { return cut.done; }));
    umask(previous);
    ASSERT_EQ(cut.seen.size(), 1u);
    EXPECT_TRUE(cut.seen[0].starts_with(".slow.csv.")) << cut.seen[0] << ": not written beside the target";
    // The type bits are kept so that this also shows the entry to be a directory. Its 0700 keeps
    // other users from whatever is written inside, even with the mask lifted.
    EXPECT_EQ(cut.mode, S_IFDIR | 0700u) << "readable by others while it is written";
    bool ended = false;
    g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload*, bool* flag) { *flag = true; }), &ended);
    // Waits for the download's own end, so that the folder and the reports are judged after it and
    // not midway.
    ASSERT_TRUE(RunUntil([&] { return ended; }));
    // cut lives only for this pass of the loop, so its handler must not outlast it.
    g_signal_handlers_disconnect_by_data(download, &cut);
    g_object_unref(download);
    if (c.reported) {
      ASSERT_EQ(reports_.size(), 1u);
      EXPECT_EQ(reports_[0].outcome, *c.reported);
    } else {
      // Once the window is gone there is nobody to tell, so even a cancelled outcome counts as a
      // failure here.
      EXPECT_TRUE(reports_.empty());
    }
    EXPECT_EQ(Names(folder_), std::vector<std::string>{}) << "a partial file was left";
  }
}

}  // namespace
}  // namespace shell::gtk
