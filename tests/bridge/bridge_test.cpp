/*
 * Drives the bridge from a call message to its answer, using a bound Service whose operations
 * return, fail, throw or block on demand. A message is handed to HandleMessage, a worker runs the
 * operation, and the answer is posted to the executor and reaches the sink once the test runs that
 * loop. Tests therefore wait with RunUntil before reading answers. The blocking operations let a
 * test fix which workers are busy before it sends the next call, so that queueing, refusal and
 * shutdown do not depend on timing.
 */
#include "shell/bridge/bridge.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/bridge_fakes.hpp"
#include "tests/support/log_capture.hpp"

namespace fake {

struct Thing {
  int64_t id = 0;
};

}  // namespace fake

// Lets operations return a list of Thing: kKind is the name the description gives the result, and
// Encode writes the JSON that goes into the answer.
template <>
struct shell::bridge::ResultEncoder<std::vector<fake::Thing>> {
  static constexpr std::string_view kKind = "[]fake.Thing";
  static std::string Encode(const std::vector<fake::Thing>& things) {
    std::string out = "[";
    // The opening bracket counts as one character, so only a longer string already holds an id and
    // needs a comma: two things of id 7 give "[7,7]".
    for (const auto& thing : things) out += (out.size() > 1 ? "," : "") + std::to_string(thing.id);
    return out + "]";
  }
};

namespace {

using test_support::CollectingSink;
using test_support::TaggedLogCapture;
using test_support::QueueExecutor;
using nlohmann::json;
using namespace std::chrono_literals;

// A bound object with one operation per result kind, plus a few that misbehave.
class Service {
 public:
  // Records the call, so tests can tell from Puts whether an operation really ran. The lock is
  // needed because workers call this at the same time.
  base::Status Put(int64_t id, std::string text) {
    std::lock_guard lock(mutex_);
    puts_.emplace_back(id, std::move(text));
    return base::Status::Ok();
  }
  std::string Echo(std::string text) { return text; }
  std::string Prefixed(const std::string& text) const { return "const " + text; }
  void Nothing() {}
  base::Status Fail(std::string message) { return base::Status::Failure(std::move(message)); }
  // Gives count things, all with id 7. A negative count would turn into a huge size in the cast,
  // which is why ListOrFail turns those away first.
  std::vector<fake::Thing> List(int64_t count) { return std::vector<fake::Thing>(static_cast<size_t>(count), {7}); }
  base::StatusOr<std::vector<fake::Thing>> ListOrFail(int64_t count) {
    if (count < 0) return base::Status::Failure("cannot list");
    return List(count);
  }
  // Throws a standard exception, whose text can be reported; ThrowOther throws an int, which
  // carries none.
  std::string Throw() { throw std::runtime_error("boom"); }
  void ThrowOther() { throw 42; }

  // Returns once `Release` is called (or after a long while).
  std::string WaitForRelease() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    // Wakes AwaitWaiting, which sleeps on the same condition variable for the count just raised.
    released_.notify_all();
    // Gives up the mutex while asleep, so other calls on this object can still run. The 20 seconds
    // only keep a failing test from hanging.
    released_.wait_for(lock, 20s, [this] { return release_; });
    --waiting_;
    ++finished_;
    return release_ ? "released" : "timed out";
  }
  // True once `count` calls wait in WaitForRelease at the same time.
  bool AwaitWaiting(int count) {
    std::unique_lock lock(mutex_);
    return released_.wait_for(lock, 20s, [&] { return waiting_ >= count; });
  }
  int Finished() {
    std::lock_guard lock(mutex_);
    return finished_;
  }
  void Release() {
    {
      // Set under the lock, so a call that has just found release_ false cannot miss the wake-up
      // before it falls asleep.
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
  }
  // Calls wait in WaitForRelease again, until the next Release.
  void Hold() {
    // Call it only after the released calls have finished: one that has not yet woken would find
    // release_ false again and go on waiting.
    std::lock_guard lock(mutex_);
    release_ = false;
  }

  // Two calls meet only when they run at the same time.
  std::string Meet() {
    std::unique_lock lock(mutex_);
    ++arrived_;
    released_.notify_all();
    // Run one after the other, the first call would wait out its 20 seconds and answer "alone".
    // arrived_ never goes down, so on one Service only the first two calls prove anything.
    const bool met = released_.wait_for(lock, 20s, [this] { return arrived_ >= 2; });
    return met ? "met" : "alone";
  }

  std::vector<std::pair<int64_t, std::string>> Puts() {
    std::lock_guard lock(mutex_);
    return puts_;
  }

 private:
  // Guards all the fields below, which workers and the test thread share.
  std::mutex mutex_;
  // Serves three different conditions (released, enough waiting, two arrived), so it must be
  // signalled with notify_all: notify_one could wake a thread whose condition still does not hold.
  std::condition_variable released_;
  bool release_ = false;
  int arrived_ = 0;
  int waiting_ = 0;
  int finished_ = 0;
  std::vector<std::pair<int64_t, std::string>> puts_;
};

// The operations run on the given object itself, not on a copy, so it must outlive any bridge made
// from the table. The description test expects exactly these eleven, so adding one here means
// changing its count.
shell::bridge::BindingTable TableFor(Service& service) {
  shell::bridge::BindingTable table;
  table.Bind("fake", "Service", service)
      .Method("Put", &Service::Put)
      .Method("Echo", &Service::Echo)
      .Method("Prefixed", &Service::Prefixed)
      .Method("Nothing", &Service::Nothing)
      .Method("Fail", &Service::Fail)
      .Method("List", &Service::List)
      .Method("ListOrFail", &Service::ListOrFail)
      .Method("Throw", &Service::Throw)
      .Method("ThrowOther", &Service::ThrowOther)
      .Method("WaitForRelease", &Service::WaitForRelease)
      .Method("Meet", &Service::Meet);
  return table;
}

// Pastes its arguments in unescaped: id and method must need no JSON escaping, and params must
// already be a JSON array, such as [3,"x"].
std::string Call(const std::string& id, const std::string& method, const std::string& params) {
  return R"({"id":")" + id + R"(","method":"fake.Service.)" + method + R"(","params":)" + params + "}";
}

class BridgeTest : public testing::Test {
 protected:
  // One call, answered: the answer as JSON.
  json Answer(const std::string& method, const std::string& params) {
    // Counts the answers first, so that earlier ones in the same test are not taken for this one.
    const size_t before = sink_->answers.size();
    bridge_->HandleMessage(Call("c", method, params), sink_);
    EXPECT_TRUE(executor_.RunUntil([&] { return sink_->answers.size() > before; }));
    // With no answer in time, gives a null value instead of reading the back of a list that may be
    // empty.
    return sink_->answers.size() > before ? json::parse(sink_->answers.back()) : json();
  }

  Service service_;
  QueueExecutor executor_;
  std::shared_ptr<CollectingSink> sink_ = std::make_shared<CollectingSink>();
  // Declared last so that it is destroyed first: its destructor waits for the workers, which may
  // still be using service_ and executor_.
  std::unique_ptr<shell::bridge::Bridge> bridge_ =
      std::make_unique<shell::bridge::Bridge>(TableFor(service_), executor_);
};

TEST_F(BridgeTest, EncodesEachResultKind) {
  EXPECT_EQ(Answer("Nothing", "[]"), json::parse(R"({"id":"c","result":null,"error":""})"));
  EXPECT_EQ(Answer("Put", R"([3,"x"])"), json::parse(R"({"id":"c","result":null,"error":""})"));
  EXPECT_EQ(Answer("Echo", R"(["a<&>\u2028"])")["result"], "a<&>\u2028");
  EXPECT_EQ(Answer("Prefixed", R"(["member"])")["result"], "const member");
  EXPECT_EQ(Answer("List", "[2]")["result"], json::parse("[7,7]"));
  // An empty list is [], not null, so the caller can tell it from an operation without a result.
  EXPECT_EQ(Answer("List", "[0]")["result"], json::array());
  EXPECT_EQ(Answer("Fail", R"(["disk full"])"), json::parse(R"({"id":"c","result":null,"error":"disk full"})"));
  EXPECT_EQ(Answer("ListOrFail", "[1]"), json::parse(R"({"id":"c","result":[7],"error":""})"));
  EXPECT_EQ(Answer("ListOrFail", "[-1]"), json::parse(R"({"id":"c","result":null,"error":"cannot list"})"));
}

TEST_F(BridgeTest, AFailureWithoutMessageStillRejects) {
  // An empty error marks success in an answer, so a failure without text must be given one.
  EXPECT_EQ(Answer("Fail", R"([""])")["error"], "operation failed");
}

TEST_F(BridgeTest, AnswersKeepTheCallId) {
  // Written out by hand because Call does not escape the quotes in an id.
  bridge_->HandleMessage(R"({"id":"a \"quoted\" <id>","method":"fake.Service.Nothing","params":[]})", sink_);
  ASSERT_TRUE(executor_.RunUntil([&] { return sink_->answers.size() == 1; }));
  EXPECT_EQ(json::parse(sink_->answers[0])["id"], "a \"quoted\" <id>");
}

TEST_F(BridgeTest, ArgumentErrorsRejectAndAreLoggedWithoutRunning) {
  TaggedLogCapture log;
  // One argument too many is refused, not dropped, and the message names the method with both
  // counts.
  const json wrongCount = Answer("Put", "[1,\"a\",\"b\"]");
  EXPECT_EQ(wrongCount["error"], "error parsing arguments: received 3 arguments to method 'fake.Service.Put', expected 2");
  EXPECT_EQ(wrongCount["result"], nullptr);
  const json badKind = Answer("Put", R"([5.5,"a"])");
  // Arguments are numbered from 1 in the message, and 5.5 is refused, not cut to 5.
  EXPECT_EQ(badKind["error"], "error parsing arguments: cannot decode JSON number 5.5 into int64 (argument 1)");
  EXPECT_TRUE(service_.Puts().empty());
  EXPECT_EQ(log.Lines(),
            (std::vector<std::string>{
                "ERR | error parsing arguments: received 3 arguments to method 'fake.Service.Put', expected 2\n",
                "ERR | error parsing arguments: cannot decode JSON number 5.5 into int64 (argument 1)\n"}));
}

TEST_F(BridgeTest, AbsentArgumentsArriveAsZeroValues) {
  // null stands for an argument left out: the integer arrives as 0 and the string empty, and the
  // operation still runs.
  Answer("Put", "[null,null]");
  EXPECT_EQ(service_.Puts(), (std::vector<std::pair<int64_t, std::string>>{{0, ""}}));
}

TEST_F(BridgeTest, UnknownMethodsAndMalformedMessagesGetNoAnswerAndAreLogged) {
  TaggedLogCapture log;
  bridge_->HandleMessage(Call("1", "Nope", "[]"), sink_);
  // Names match by exact case, so "Fake" does not find "fake".
  bridge_->HandleMessage(R"({"id":"2","method":"Fake.Service.Echo","params":["x"]})", sink_);
  bridge_->HandleMessage("not a call", sink_);
  bridge_.reset();  // waits for the workers
  // The condition never holds, so the loop runs for the full 50 ms and would deliver any answer
  // posted before the bridge ended.
  executor_.RunUntil([] { return false; }, 50ms);
  EXPECT_TRUE(sink_->answers.empty());
  const auto lines = log.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "ERR | method 'fake.Service.Nope' not registered\n"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "ERR | method 'Fake.Service.Echo' not registered\n"), 1);
  // The third line belongs to the message that is not a call; its wording is left open.
  EXPECT_EQ(lines.size(), 3u);
}

TEST_F(BridgeTest, AThrowingOperationAnswersWithAnErrorAndTheBridgeGoesOn) {
  TaggedLogCapture log;
  // The text of a standard exception is added after the method's name; anything else thrown leaves
  // the name alone.
  EXPECT_EQ(Answer("Throw", "[]")["error"], "internal error in 'fake.Service.Throw': boom");
  EXPECT_EQ(Answer("ThrowOther", "[]")["error"], "internal error in 'fake.Service.ThrowOther'");
  EXPECT_EQ(Answer("Echo", R"(["still here"])")["result"], "still here");
  EXPECT_EQ(log.Lines().size(), 2u);
}

TEST_F(BridgeTest, CallsRunSideBySide) {
  // Both answer "met" only if the default capacity has at least two workers.
  bridge_->HandleMessage(Call("1", "Meet", "[]"), sink_);
  bridge_->HandleMessage(Call("2", "Meet", "[]"), sink_);
  ASSERT_TRUE(executor_.RunUntil([&] { return sink_->answers.size() == 2; }));
  for (const auto& answer : sink_->answers) EXPECT_EQ(json::parse(answer)["result"], "met");
}

TEST_F(BridgeTest, AnswersComeBackInTheOrderCallsFinish) {
  bridge_->HandleMessage(Call("slow", "WaitForRelease", "[]"), sink_);
  bridge_->HandleMessage(Call("quick", "Echo", R"(["q"])"), sink_);
  // "slow" holds its worker until Release, so the single answer that arrives first can only be the
  // later call's.
  ASSERT_TRUE(executor_.RunUntil([&] { return sink_->answers.size() == 1; }));
  EXPECT_EQ(json::parse(sink_->answers[0])["id"], "quick");
  service_.Release();
  ASSERT_TRUE(executor_.RunUntil([&] { return sink_->answers.size() == 2; }));
  EXPECT_EQ(json::parse(sink_->answers[1]), json::parse(R"({"id":"slow","result":"released","error":""})"));
}

TEST_F(BridgeTest, AnswersAreDeliveredOnTheMainLoopOnly) {
  bridge_->HandleMessage(Call("1", "Echo", R"(["x"])"), sink_);
  // Gives the worker time to finish, so the empty sink shows that it did not deliver the answer
  // itself.
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(sink_->answers.empty());  // posted, but the loop has not run
  ASSERT_TRUE(executor_.RunUntil([&] { return sink_->answers.size() == 1; }));
}

TEST_F(BridgeTest, ManyCallsInFlightEachSettleOnce) {
  // The default capacity has to take all 200 before the loop runs once: a call refused as busy
  // would carry a null result and fail the comparison below.
  constexpr int kCalls = 200;
  for (int i = 0; i < kCalls; ++i) {
    bridge_->HandleMessage(Call(std::to_string(i), "Echo", "[\"" + std::to_string(i) + "\"]"), sink_);
  }
  ASSERT_TRUE(executor_.RunUntil([&] { return sink_->answers.size() == kCalls; }));
  // Indexed by call id. 200 answers with no id seen twice mean that each call was answered once.
  std::vector<bool> seen(kCalls, false);
  for (const auto& text : sink_->answers) {
    const json answer = json::parse(text);
    const int id = std::stoi(answer["id"].get<std::string>());
    EXPECT_EQ(answer["result"], std::to_string(id));
    EXPECT_FALSE(seen[id]);
    seen[id] = true;
  }
}

// Calls on two bound objects, each behind its own lock, still run at the same time.
TEST(BridgeWorkers, CallsOnDifferentObjectsRunSideBySide) {
  Service first, second;
  shell::bridge::BindingTable table;
  table.Bind("fake", "First", first).Method("WaitForRelease", &Service::WaitForRelease);
  table.Bind("fake", "Second", second).Method("Echo", &Service::Echo);
  QueueExecutor executor;
  auto sink = std::make_shared<CollectingSink>();
  shell::bridge::Bridge bridge(std::move(table), executor, {.workers = 2, .waitingCalls = 4});
  bridge.HandleMessage(R"({"id":"slow","method":"fake.First.WaitForRelease","params":[]})", sink);
  // Waits until the first worker is really held, so the quick call has to be served by the second.
  ASSERT_TRUE(first.AwaitWaiting(1));
  bridge.HandleMessage(R"({"id":"quick","method":"fake.Second.Echo","params":["q"]})", sink);
  ASSERT_TRUE(executor.RunUntil([&] { return sink->answers.size() == 1; }));
  EXPECT_EQ(json::parse(sink->answers[0])["id"], "quick");
  first.Release();
  ASSERT_TRUE(executor.RunUntil([&] { return sink->answers.size() == 2; }));
}

// With every worker busy and the queue full, a call is answered "busy" at once and never
// runs; the calls already taken run to the end, and a later call is taken again. A run of
// refusals is logged once, and the next run once more.
TEST(BridgeWorkers, ACallThatFindsTheQueueFullIsAnsweredBusy) {
  Service service;
  QueueExecutor executor;
  auto sink = std::make_shared<CollectingSink>();
  TaggedLogCapture log;
  shell::bridge::Bridge bridge(TableFor(service), executor, {.workers = 2, .waitingCalls = 1});
  bridge.HandleMessage(Call("run1", "WaitForRelease", "[]"), sink);
  ASSERT_TRUE(service.AwaitWaiting(1));  // taken off the queue
  bridge.HandleMessage(Call("run2", "WaitForRelease", "[]"), sink);
  // run2 must have left the queue as well, or it would fill the only waiting place and "queued"
  // would be refused in its stead.
  ASSERT_TRUE(service.AwaitWaiting(2));
  bridge.HandleMessage(Call("queued", "Put", R"([1,"queued"])"), sink);
  bridge.HandleMessage(Call("refused", "Put", R"([2,"refused"])"), sink);
  bridge.HandleMessage(Call("refused too", "Put", R"([3,"refused"])"), sink);
  // Both workers are still blocked here, so these two answers cannot have come from them.
  ASSERT_TRUE(executor.RunUntil([&] { return sink->answers.size() == 2; }));
  EXPECT_EQ(json::parse(sink->answers[0]), json::parse(R"({"id":"refused","result":null,"error":"busy"})"));
  EXPECT_EQ(json::parse(sink->answers[1]), json::parse(R"({"id":"refused too","result":null,"error":"busy"})"));
  // "queued" has not run yet, and the refused calls must never appear here.
  EXPECT_TRUE(service.Puts().empty());
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"ERR | bridge: busy\n"}));

  service.Release();
  // Five answers: the two refusals, then run1, run2 and "queued" in whatever order they finish.
  ASSERT_TRUE(executor.RunUntil([&] { return sink->answers.size() == 5; }));
  EXPECT_EQ(service.Puts(), (std::vector<std::pair<int64_t, std::string>>{{1, "queued"}}));
  // Besides showing that calls are taken again, this one ends the first run of refusals, so the
  // next refusal is logged anew.
  bridge.HandleMessage(Call("later", "Echo", R"(["again"])"), sink);
  ASSERT_TRUE(executor.RunUntil([&] { return sink->answers.size() == 6; }));
  EXPECT_EQ(json::parse(sink->answers[5])["result"], "again");

  // A second run of refusals, after a call was taken: logged again.
  service.Hold();
  bridge.HandleMessage(Call("run3", "WaitForRelease", "[]"), sink);
  // The count of waiting calls is back at zero, since run1 and run2 were answered above, so this
  // sees run3 and not an old call.
  ASSERT_TRUE(service.AwaitWaiting(1));
  bridge.HandleMessage(Call("run4", "WaitForRelease", "[]"), sink);
  ASSERT_TRUE(service.AwaitWaiting(2));
  bridge.HandleMessage(Call("queued again", "Echo", R"(["q"])"), sink);
  bridge.HandleMessage(Call("refused again", "Echo", R"(["r"])"), sink);
  ASSERT_TRUE(executor.RunUntil([&] { return sink->answers.size() == 7; }));
  EXPECT_EQ(json::parse(sink->answers[6])["error"], "busy");
  service.Release();
  // The seven answers so far, plus run3, run4 and "queued again".
  ASSERT_TRUE(executor.RunUntil([&] { return sink->answers.size() == 10; }));
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"ERR | bridge: busy\n", "ERR | bridge: busy\n"}));
}

// Ending the bridge waits for the running call and runs the queued one before it returns.
TEST(BridgeWorkers, ShutdownFinishesTheCallsTakenAndJoinsTheWorkers) {
  Service service;
  QueueExecutor executor;
  auto sink = std::make_shared<CollectingSink>();
  auto bridge = std::make_unique<shell::bridge::Bridge>(TableFor(service), executor,
                                                        shell::bridge::BridgeCapacity{.workers = 2, .waitingCalls = 4});
  bridge->HandleMessage(Call("slow", "WaitForRelease", "[]"), sink);
  bridge->HandleMessage(Call("slower", "WaitForRelease", "[]"), sink);
  // Both workers are held from here on, so the Put that follows can only wait in the queue.
  ASSERT_TRUE(service.AwaitWaiting(2));
  bridge->HandleMessage(Call("queued", "Put", R"([3,"queued"])"), sink);
  // Ends the bridge on another thread because the destructor blocks until Release, which this
  // thread has yet to call.
  auto ended = std::async(std::launch::async, [&] { bridge.reset(); });
  // The timeout is the expected result: the destructor must still be waiting after 200 ms.
  EXPECT_EQ(ended.wait_for(200ms), std::future_status::timeout);
  service.Release();
  ended.get();
  EXPECT_EQ(service.Finished(), 2);
  EXPECT_EQ(service.Puts(), (std::vector<std::pair<int64_t, std::string>>{{3, "queued"}}));
  // Answers posted before the bridge ended outlive it in the executor and are delivered once the
  // loop runs.
  ASSERT_TRUE(executor.RunUntil([&] { return sink->answers.size() == 3; }));
}

TEST_F(BridgeTest, DescribesEveryOperationByNameAndKinds) {
  const json description = json::parse(bridge_->DescriptionJson());
  ASSERT_EQ(description.size(), 1u);
  const json& service = description["fake"]["Service"];
  EXPECT_EQ(service.size(), 11u);
  // base::Status is described as "error". A StatusOr shows only the kind of its value, as
  // ListOrFail below does, and void gives an empty list.
  EXPECT_EQ(service["Put"], json::parse(R"({"name":"fake.Service.Put","params":["int64","string"],"results":["error"]})"));
  EXPECT_EQ(service["Nothing"]["results"], json::array());
  EXPECT_EQ(service["Echo"]["results"], json::parse(R"(["string"])"));
  EXPECT_EQ(service["List"]["results"], json::parse(R"(["[]fake.Thing"])"));
  EXPECT_EQ(service["ListOrFail"]["results"], json::parse(R"(["[]fake.Thing"])"));
}

TEST_F(BridgeTest, RuntimeScriptStartsWithTheDescriptionLine) {
  const std::string& script = bridge_->RuntimeScript();
  // The first line must be a complete statement by itself, since everything up to the line break
  // is compared.
  EXPECT_EQ(script.substr(0, script.find('\n')),
            "globalThis.__tallowin_description = " + bridge_->DescriptionJson() + ";");
}

TEST(BindingTable, OrdersNamespacesTypesAndOperationsByName) {
  Service a, b;
  shell::bridge::BindingTable table;
  table.Bind("zeta", "Service", a).Method("Echo", &Service::Echo).Method("Put", &Service::Put);
  table.Bind("alpha", "Service", b).Method("Nothing", &Service::Nothing);
  table.Bind("alpha", "Other", b).Method("Echo", &Service::Echo);
  std::vector<std::string> names;
  // The names were bound in a different order, so this is where sorting is proved. The JSON
  // comparison below cannot show it, because nlohmann::json sorts object keys itself.
  for (const auto& [name, operation] : table.Operations()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"alpha.Other.Echo", "alpha.Service.Nothing", "zeta.Service.Echo",
                                             "zeta.Service.Put"}));
  EXPECT_EQ(json::parse(table.DescriptionJson()).dump(),
            json::parse(R"({"alpha":{"Other":{"Echo":{"name":"alpha.Other.Echo","params":["string"],"results":["string"]}},
                              "Service":{"Nothing":{"name":"alpha.Service.Nothing","params":[],"results":[]}}},
                     "zeta":{"Service":{"Echo":{"name":"zeta.Service.Echo","params":["string"],"results":["string"]},
                                        "Put":{"name":"zeta.Service.Put","params":["int64","string"],"results":["error"]}}}})")
                .dump());
  EXPECT_EQ(table.Find("zeta.Service.Put")->params.size(), 2u);
  // Find wants the full name in exact case; a name cut short finds nothing, not the first
  // operation under it.
  EXPECT_EQ(table.Find("zeta.service.Put"), nullptr);
  EXPECT_EQ(table.Find("zeta.Service"), nullptr);
}

TEST(BindingTable, RefusesRepeatedAndMalformedNames) {
  Service service;
  shell::bridge::BindingTable table;
  table.Bind("a", "B", service).Method("Echo", &Service::Echo);
  EXPECT_THROW(table.Bind("a", "B", service).Method("Echo", &Service::Echo), std::invalid_argument);
  // A name needs exactly three non-empty parts joined by dots, without spaces and without a
  // leading digit. The last one fails for having four parts.
  for (const auto* bad : {"", "a.b", "a.B.c.d", "a..c", ".B.c", "a.B c.d", "1a.B.c", "a.B.__proto__x.y"}) {
    // Goes through Add directly, because Bind and Method put the dots in themselves and could not
    // produce most of these shapes so plainly.
    EXPECT_THROW(table.Add({bad, {}, "", [](auto&) { return shell::bridge::Outcome{}; }}), std::invalid_argument)
        << bad;
  }
  EXPECT_EQ(json::parse(shell::bridge::BindingTable().DescriptionJson()), json::object());
}

}  // namespace
