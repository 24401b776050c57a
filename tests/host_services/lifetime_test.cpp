// Starting and stopping: nothing is lost, nothing comes twice, nothing hangs, whatever is under way.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "answers.h"
#include "files.h"
#include "host/host.h"
#include "loopback_server.h"
#include "running_host.h"
#include "stock_host.h"
#include "system_calls.h"

namespace {

using host_test::Answering;
using host_test::Answers;
using host_test::LoopbackServer;
using host_test::RunningHost;
using host_test::SettingsIn;
using host_test::TemporaryDirectory;

constexpr int kLimit = 30;

std::size_t ThreadsOfThisProcess() {
  const auto all = std::filesystem::directory_iterator("/proc/self/task");
  return static_cast<std::size_t>(std::distance(begin(all), end(all)));
}

std::size_t OpenFilesOfThisProcess() {
  const auto all = std::filesystem::directory_iterator("/proc/self/fd");
  return static_cast<std::size_t>(std::distance(begin(all), end(all)));
}

// An ended thread stands in the list for a moment after it was waited for, and the other side of a connection
// closes when it gets to it.
bool Becomes(std::size_t (*count)(), std::size_t wanted) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (count() > wanted && std::chrono::steady_clock::now() < end) std::this_thread::yield();
  return count() <= wanted;
}

LoopbackServer::Handler Silent() {
  return [](LoopbackServer::Connection& connection) { connection.WaitForClose(); };
}

TEST(Lifetime, hundredStartsAndStopsLeaveNoThreadAndNoFileBehind) {
  const TemporaryDirectory directory;
  auto server = std::make_unique<LoopbackServer>(Answering("well"));
  std::size_t threads = 0;
  std::size_t files = 0;
  for (int i = 0; i < 100; ++i) {
    std::string error;
    ASSERT_TRUE(stock_host::Start(SettingsIn(directory), error)) << error;
    Answers answers;
    GetAsyn(server->WideUrl(), answers.Callback(), {}, kLimit);
    // With the request finished in some rounds and under way in others.
    if (i % 2 == 0) {
      EXPECT_TRUE(answers.Wait());
    }
    stock_host::Stop();
    ASSERT_EQ(answers.Given().size(), 1U) << "round " << i;
    if (i == 9) {
      server.reset();
      threads = ThreadsOfThisProcess();
      files = OpenFilesOfThisProcess();
      server = std::make_unique<LoopbackServer>(Answering("well"));
    }
  }
  server.reset();
  EXPECT_TRUE(Becomes(&ThreadsOfThisProcess, threads)) << ThreadsOfThisProcess() << " and not " << threads;
  EXPECT_TRUE(Becomes(&OpenFilesOfThisProcess, files)) << OpenFilesOfThisProcess() << " and not " << files;
}

TEST(Lifetime, requestsUnderWayFailAtTheStopEachOnce) {
  LoopbackServer silent(Silent());
  Answers answers;
  {
    const RunningHost host;
    for (int i = 0; i < 100; ++i) {
      GetAsyn(silent.WideUrl(), answers.Callback(), {}, kLimit);
    }
  }
  // No wait: they have come before the stop has returned.
  const auto given = answers.Given();
  ASSERT_EQ(given.size(), 100U);
  for (const auto& one : given) {
    EXPECT_FALSE(one.ok);
    EXPECT_EQ(one.body, std::nullopt);
  }
  EXPECT_EQ(stock_host::ReadCounters().failures.stopped, 100U);
  EXPECT_EQ(stock_host::ReadCounters().under_way, 0U);
}

// More call-backs than threads for them: whoever found none free must see the end all the same.
TEST(Lifetime, stopEndsWithMoreCallbacksThanThreads) {
  LoopbackServer silent(Silent());
  for (int round = 0; round < 20; ++round) {
    constexpr int kRequests = 10, kThreads = 4;
    std::atomic<int> begun{0};
    std::atomic<int> done{0};
    {
      const RunningHost host;
      for (int i = 0; i < kRequests; ++i) {
        GetAsyn(
            silent.WideUrl(),
            [&](bool, const char*, std::size_t) {
              ++begun;
              while (begun < kThreads) std::this_thread::yield();
              for (int turn = 0; turn < 1000; ++turn) std::this_thread::yield();  // the others find no place
              ++done;
            },
            {}, kLimit);
      }
    }
    EXPECT_EQ(done, kRequests);
  }
}

// Requests are sent by their callers, who know nothing of the stop.
TEST(Lifetime, requestsThatMeetAStopAreAnsweredOnce) {
  const TemporaryDirectory directory;
  LoopbackServer server(Answering("well"));
  constexpr int kMostUnanswered = 200;
  std::atomic<int> asked{0};
  std::atomic<int> answered{0};
  std::atomic<bool> goes_on{true};
  std::vector<std::jthread> callers;
  for (int caller = 0; caller < 3; ++caller) {
    callers.emplace_back([&] {
      while (goes_on) {
        if (asked - answered > kMostUnanswered) {
          std::this_thread::yield();
          continue;
        }
        ++asked;
        GetAsyn(
            server.WideUrl(), [&](bool, const char*, std::size_t) { ++answered; }, {}, kLimit);
      }
    });
  }
  for (int round = 0; round < 30; ++round) {
    std::string error;
    EXPECT_TRUE(stock_host::Start(SettingsIn(directory), error)) << error;
    const int before = asked;
    while (asked < before + 10) std::this_thread::yield();
    stock_host::Stop();
  }
  goes_on = false;
  callers.clear();
  // Those that met no services are answered by a thread of their own.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (answered < asked && std::chrono::steady_clock::now() < end) std::this_thread::yield();
  EXPECT_EQ(answered, asked);
}

TEST(Lifetime, waitingCallersComeBackAtTheStop) {
  LoopbackServer silent(Silent());
  std::vector<std::thread> callers;
  std::atomic<int> failed{0};
  {
    const RunningHost host;
    for (int i = 0; i < 10; ++i) {
      callers.emplace_back([&] {
        std::string body;
        failed += GetSync(silent.WideUrl(), body, {}, kLimit) ? 0 : 1;
      });
    }
    while (stock_host::ReadCounters().under_way < 10) {
      std::this_thread::yield();
    }
  }
  for (std::thread& caller : callers) {
    caller.join();
  }
  EXPECT_EQ(failed, 10);
}

TEST(Lifetime, callbackThatAsksAgainDuringTheStopIsAnsweredWithAFailure) {
  LoopbackServer silent(Silent());
  Answers outer;
  Answers inner;
  std::atomic<int> inner_ok{0};
  const AsynCallback collect = outer.Callback();
  {
    const RunningHost host;
    for (int i = 0; i < 10; ++i) {
      GetAsyn(
          silent.WideUrl(),
          [&](bool ok, const char* body, std::size_t length) {
            std::string text;
            inner_ok += GetSync(silent.WideUrl(), text, {}, kLimit) ? 1 : 0;
            GetAsyn(silent.WideUrl(), inner.Callback(), {}, kLimit);
            collect(ok, body, length);
          },
          {}, kLimit);
    }
  }
  EXPECT_EQ(outer.Given().size(), 10U);
  ASSERT_TRUE(inner.Wait(10));
  EXPECT_EQ(inner_ok, 0);
  for (const auto& one : inner.Given()) {
    EXPECT_FALSE(one.ok);
  }
}

TEST(Lifetime, tasksUnderWayAndQueuedRunBeforeTheStopReturns) {
  std::atomic<int> done{0};
  {
    const RunningHost host;
    for (int i = 0; i < 200; ++i) {
      base::TaskManagerInstance()->AddTask([&] { ++done; });
    }
  }
  EXPECT_EQ(done, 200);
}

TEST(Lifetime, taskThatWaitsForAnAnswerDoesNotHoldUpTheStop) {
  LoopbackServer silent(Silent());
  std::atomic<int> failed{0};
  {
    const RunningHost host;
    for (int i = 0; i < 8; ++i) {
      base::TaskManagerInstance()->AddTask([&] {
        std::string body;
        failed += GetSync(silent.WideUrl(), body, {}, kLimit) ? 0 : 1;
      });
    }
  }
  EXPECT_EQ(failed, 8);
}

TEST(Lifetime, everythingIsSafeBeforeTheFirstStart) {
  Answers answers;
  GetAsyn(L"http://127.0.0.1:1/", answers.Callback(), {}, kLimit);
  ASSERT_TRUE(answers.Wait());
  EXPECT_FALSE(answers.Given()[0].ok);
  EXPECT_NE(answers.Given()[0].thread, std::this_thread::get_id());
  std::string text = "before";
  EXPECT_FALSE(GetSync(L"http://127.0.0.1:1/", text, {}, kLimit));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(DownloadFileSyncWithRetry(L"http://127.0.0.1:1/", L"/tmp/host_test.none", 3, 1));
  EXPECT_EQ(pattern::CSingleton<UrlHelper>::GetInstance()->GetSigniture(L"/pc/rt/stock_trade", {}), L"");
  EXPECT_EQ(pattern::CSingleton<UrlHelper>::GetInstance()->StaticRoot(), L"");
  EXPECT_GT(common::GetCurrentServerTime(), 1700000000);
  WriteProgramLogString(0xffffffffU, L"before the start");
  EXPECT_TRUE(stock_host::WatchList().empty());
  EXPECT_FALSE(stock_host::AddToWatchList(L"sh600000", text));
  stock_host::Stop();
}

TEST(Lifetime, tasksOfTheTimeWithoutServicesRunAtTheStart) {
  Answers answers;
  const AsynCallback collect = answers.Callback();
  const std::uint32_t number = base::TaskManagerInstance()->AddTask([&] { collect(true, "", 0); });
  EXPECT_GT(number, 0U);
  EXPECT_TRUE(answers.Given().empty());
  const RunningHost host;
  EXPECT_TRUE(answers.Wait());
}

TEST(Lifetime, servicesThatRunCannotBeStartedTwice) {
  const RunningHost host;
  const TemporaryDirectory directory;
  std::string error;
  EXPECT_FALSE(stock_host::Start(SettingsIn(directory), error));
  EXPECT_EQ(error, "the host services run already");
  LoopbackServer server(Answering("well"));
  std::string body;
  EXPECT_TRUE(GetSync(server.WideUrl(), body, {}, kLimit));
}

TEST(Lifetime, servicesCanBeStoppedByManyThreadsAtOnce) {
  const TemporaryDirectory directory;
  std::string error;
  ASSERT_TRUE(stock_host::Start(SettingsIn(directory), error)) << error;
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([] { stock_host::Stop(); });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_TRUE(stock_host::Start(SettingsIn(directory), error)) << error;
  stock_host::Stop();
}

TEST(Lifetime, stopFromInsideACallbackIsRefused) {
  const RunningHost host;
  LoopbackServer server(Answering("well"));
  Answers answers;
  const AsynCallback collect = answers.Callback();
  std::string error;
  bool started = true;
  GetAsyn(
      server.WideUrl(),
      [&](bool ok, const char* body, std::size_t length) {
        stock_host::Stop();
        started = stock_host::Start({}, error);
        collect(ok, body, length);
      },
      {}, kLimit);
  ASSERT_TRUE(answers.Wait());
  EXPECT_FALSE(started);
  EXPECT_EQ(error, "the host services cannot be started from one of their own threads");
  std::string body;
  EXPECT_TRUE(GetSync(server.WideUrl(), body, {}, kLimit)) << "the services were stopped";
}

TEST(Lifetime, startSendsNothing) {
  LoopbackServer server(Answering("well"));
  stock_host::Settings settings;
  settings.api_root = server.Url("");
  settings.key_id = "id";
  settings.key = "secret";
  { const RunningHost host(settings); }
  EXPECT_EQ(server.connections(), 0);
}

TEST(Lifetime, startRefusesWhatCannotWork) {
  const TemporaryDirectory directory;
  host_test::WriteFile(directory.Path("file"), "");
  struct Case {
    const char* name;
    void (*spoil)(stock_host::Settings&, const TemporaryDirectory&);
  };
  const std::vector<Case> cases{
      {"address", [](auto& settings, const auto&) { settings.api_root = "not an address"; }},
      {"scheme", [](auto& settings, const auto&) { settings.api_root = "ftp://127.0.0.1"; }},
      {"query", [](auto& settings, const auto&) { settings.api_root = "http://127.0.0.1/?a=b"; }},
      {"static root", [](auto& settings, const auto&) { settings.static_root = "file:///etc/"; }},
      {"history root", [](auto& settings, const auto&) { settings.history_root = "x"; }},
      {"key without id", [](auto& settings, const auto&) { settings.key = "secret"; }},
      {"id without key", [](auto& settings, const auto&) { settings.key_id = "id"; }},
      {"wrong id",
       [](auto& settings, const auto&) {
         settings.key_id = "a b";
         settings.key = "secret";
       }},
      {"level", [](auto& settings, const auto&) { settings.log_level = "loud"; }},
      {"certificates", [](auto& settings, const auto& place) { settings.ca_file = place.Path("none.pem"); }},
      {"directory of certificates",
       [](auto& settings, const auto& place) { settings.ca_file = place.Path(); }},
      {"file without certificates",
       [](auto& settings, const auto& place) { settings.ca_file = place.Path("file"); }},
      {"pipe of certificates",
       [](auto& settings, const auto& place) { settings.ca_file = place.Path("pipe"); }},
      {"proxy of words", [](auto& settings, const auto&) { settings.proxy = "not a proxy"; }},
      {"proxy without port", [](auto& settings, const auto&) { settings.proxy = "proxy.example"; }},
      {"proxy without host", [](auto& settings, const auto&) { settings.proxy = "http://:8080"; }},
      {"proxy of a port that is none",
       [](auto& settings, const auto&) { settings.proxy = "127.0.0.1:99999"; }},
      {"proxy of colons", [](auto& settings, const auto&) { settings.proxy = "::::"; }},
      {"proxy of another scheme", [](auto& settings, const auto&) { settings.proxy = "ftp://127.0.0.1:21"; }},
      {"proxy with a path",
       [](auto& settings, const auto&) { settings.proxy = "http://user:secret@127.0.0.1:1/x"; }},
      {"data directory",
       [](auto& settings, const auto& place) { settings.data_directory = place.Path("file/data"); }},
      {"log directory",
       [](auto& settings, const auto& place) { settings.log_directory = place.Path("file/log"); }},
      {"configuration directory",
       [](auto& settings, const auto& place) { settings.config_directory = place.Path("file/config"); }},
  };
  ASSERT_EQ(mkfifo(directory.Path("pipe").c_str(), 0600), 0);
  for (const Case& one : cases) {
    stock_host::Settings settings = SettingsIn(directory);
    one.spoil(settings, directory);
    const std::size_t threads = ThreadsOfThisProcess();
    std::string error;
    EXPECT_FALSE(stock_host::Start(settings, error)) << one.name;
    EXPECT_FALSE(error.empty()) << one.name;
    EXPECT_EQ(error.find("secret"), std::string::npos) << one.name;
    EXPECT_TRUE(Becomes(&ThreadsOfThisProcess, threads)) << one.name;
  }
  std::string error;
  EXPECT_TRUE(stock_host::Start(SettingsIn(directory), error)) << error;
  EXPECT_EQ(error, "");
  stock_host::Stop();
}

TEST(Lifetime, startTakesEveryKindOfProxy) {
  const TemporaryDirectory directory;
  for (const char* proxy : {"127.0.0.1:8080", "proxy.example:3128", "http://proxy.example",
                            "https://proxy.example:1/", "socks5h://user:word@127.0.0.1:1080", "[::1]:8080"}) {
    stock_host::Settings settings = SettingsIn(directory);
    settings.proxy = proxy;
    std::string error;
    EXPECT_TRUE(stock_host::Start(settings, error)) << proxy << ": " << error;
    stock_host::Stop();
  }
}

// Neither a home directory nor one in the list of users: no place that others could have prepared stands in.
TEST(Lifetime, userWithoutAHomeMustNameTheDirectories) {
  const TemporaryDirectory directory;
  const char* const home = std::getenv("HOME");
  const std::string before = home == nullptr ? "" : home;
  for (const char* variable :
       {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "CSM_CONFIG_DIRECTORY"}) {
    unsetenv(variable);
  }
  const host_test::WatchedCalls calls;
  host_test::WatchedCalls::ForgetTheUser();
  EXPECT_EQ(stock_host::DefaultConfigDirectory(), "");
  EXPECT_EQ(stock_host::LoadSettings().key, "");
  std::string error;
  for (std::string stock_host::Settings::*place :
       {&stock_host::Settings::data_directory, &stock_host::Settings::log_directory,
        &stock_host::Settings::config_directory}) {
    stock_host::Settings settings = SettingsIn(directory);
    (settings.*place).clear();
    EXPECT_FALSE(stock_host::Start(settings, error));
    EXPECT_NE(error.find("has no home directory"), std::string::npos) << error;
  }
  int failed = 0;
  for (const stock_host::Finding& finding : stock_host::ExamineSetup()) {
    failed += finding.text.find("no home directory") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(failed, 3);
  EXPECT_TRUE(stock_host::Start(SettingsIn(directory), error)) << error;
  stock_host::Stop();
  before.empty() ? unsetenv("HOME") : setenv("HOME", before.c_str(), 1);
}

// The process may end while everything runs: exit() must neither crash nor hang.
TEST(LifetimeDeathTest, exitWithServicesRunningEndsWell) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  const TemporaryDirectory directory("HOST_TEST_ENDED");
  EXPECT_EXIT(
      {
        std::string error;
        static LoopbackServer* const silent = new LoopbackServer(Silent());
        static Answers* const answers = new Answers;
        if (!stock_host::Start(SettingsIn(directory), error)) {
          std::_Exit(9);
        }
        for (int i = 0; i < 10; ++i) {
          GetAsyn(silent->WideUrl(), answers->Callback(), {}, kLimit);
          base::TaskManagerInstance()->AddTask([] {
            std::string body;
            (void)GetSync(silent->WideUrl(), body, {}, kLimit);
          });
        }
        std::exit(7);
      },
      testing::ExitedWithCode(7), "");
}

}  // namespace
