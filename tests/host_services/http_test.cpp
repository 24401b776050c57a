// Requests that go well, and what is refused before anything is sent. Misbehaving servers are
// hostile_server_test.cpp's, starting and stopping is lifetime_test.cpp's.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "answers.h"
#include "certificate.h"
#include "host/network.h"
#include "host/text.h"
#include "http.h"
#include "loopback_server.h"
#include "running_host.h"
#include "stock_host.h"
#include "system_calls.h"

namespace {

using host_test::Answering;
using host_test::Answers;
using host_test::Gzipped;
using host_test::LoopbackServer;
using host_test::RunningHost;
using Connection = LoopbackServer::Connection;
using namespace std::chrono_literals;

constexpr int kLimit = 20;
constexpr std::size_t kLargestBody = std::size_t{8} << 20;

// Answers each request with the request itself.
LoopbackServer::Handler Echo() {
  return [](Connection& connection) {
    for (std::string request = connection.ReadRequest(); !request.empty();
         request = connection.ReadRequest()) {
      connection.Answer(request);
    }
  };
}

std::string Get(const std::wstring& url, const std::map<std::string, std::string>& headers = {}) {
  std::string body;
  EXPECT_TRUE(GetSync(url, body, headers, kLimit));
  return body;
}

TEST(GetSync, givesTheWholeBody) {
  const RunningHost host;
  std::string bytes;
  for (int i = 0; i < 100000; ++i) {
    bytes += static_cast<char>(i * 31);
  }
  LoopbackServer server(Answering(bytes));
  EXPECT_TRUE(Get(server.WideUrl()) == bytes);
}

TEST(GetSync, replacesTheBody) {
  const RunningHost host;
  LoopbackServer server(Answering(""));
  std::string body = "before";
  EXPECT_TRUE(GetSync(server.WideUrl(), body, {}, kLimit));
  EXPECT_EQ(body, "");
}

TEST(GetSync, sendsThePathAndTheQueryAsTheyStand) {
  const RunningHost host;
  LoopbackServer server(Echo());
  const std::string request = Get(server.WideUrl("/pc/rt/../a%20b?x=%5B%22sh000001%22%5D&_s=0f"));
  EXPECT_TRUE(request.starts_with("GET /pc/rt/../a%20b?x=%5B%22sh000001%22%5D&_s=0f HTTP/1.1\r\n"))
      << request;
}

TEST(GetSync, textBeyondAsciiInTheUrlIsEncoded) {
  const RunningHost host;
  LoopbackServer server(Echo());
  EXPECT_TRUE(Get(server.WideUrl() + L"\u4e2d b").starts_with("GET /%E4%B8%AD%20b HTTP/1.1\r\n"));
}

TEST(GetSync, sendsTheHeadersThatItIsGiven) {
  const RunningHost host;
  LoopbackServer server(Echo());
  const std::string request = Get(server.WideUrl(), {{"X-One", "1"}, {"X-Empty", ""}});
  EXPECT_NE(request.find("\r\nX-One: 1\r\n"), std::string::npos) << request;
  EXPECT_NE(request.find("\r\nX-Empty:\r\n"), std::string::npos) << request;
}

TEST(GetSync, hostHeaderCarriesThePort) {
  const RunningHost host;
  LoopbackServer server(Echo());
  EXPECT_NE(Get(server.WideUrl()).find("\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"),
            std::string::npos);
}

TEST(GetSync, unpacksGzip) {
  const RunningHost host;
  const std::string text(300000, 'x');
  LoopbackServer server(Answering(Gzipped(text), "Content-Encoding: gzip\r\n"));
  EXPECT_TRUE(Get(server.WideUrl()) == text);
}

TEST(GetSync, gzipThatComesByteByByteIsUnpacked) {
  const RunningHost host;
  const std::string packed = Gzipped("a little text");
  LoopbackServer server([&](Connection& connection) {
    (void)connection.ReadRequest();
    connection.Write("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n");
    for (const char byte : packed) {
      connection.Write("1\r\n" + std::string(1, byte) + "\r\n");
    }
    connection.Write("0\r\n\r\n");
  });
  EXPECT_EQ(Get(server.WideUrl()), "a little text");
}

TEST(GetSync, chunksMakeOneBody) {
  const RunningHost host;
  LoopbackServer server([](Connection& connection) {
    (void)connection.ReadRequest();
    connection.Write(
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2;x=y\r\nde\r\n0\r\nX-T: "
        "1\r\n\r\n");
  });
  EXPECT_EQ(Get(server.WideUrl()), "abcde");
}

TEST(GetSync, interimAnswerIsNotTheAnswer) {
  const RunningHost host;
  LoopbackServer server([](Connection& connection) {
    (void)connection.ReadRequest();
    connection.Write("HTTP/1.1 100 Continue\r\n\r\n");
    connection.Answer("the answer");
  });
  EXPECT_EQ(Get(server.WideUrl()), "the answer");
}

TEST(GetSync, bodyAtTheLimitIsTaken) {
  const RunningHost host;
  const std::string largest(kLargestBody, 'x');
  LoopbackServer server(Answering(largest));
  EXPECT_TRUE(Get(server.WideUrl()) == largest);
}

TEST(GetSync, packedBodyAtTheLimitIsTaken) {
  const RunningHost host;
  const std::string largest(kLargestBody, 'x');
  LoopbackServer server(Answering(Gzipped(largest), "Content-Encoding: gzip\r\n"));
  EXPECT_TRUE(Get(server.WideUrl()) == largest);
}

TEST(GetSync, connectionIsUsedAgain) {
  const RunningHost host;
  LoopbackServer server(Answering("well"));
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(Get(server.WideUrl()), "well");
  }
  EXPECT_EQ(server.connections(), 1);
  EXPECT_EQ(stock_host::ReadCounters().connections, 1U);
}

// A server closes what has been idle too long; the client learns of it as it sends.
TEST(GetSync, connectionThatTheServerHasClosedIsReplaced) {
  const RunningHost host;
  LoopbackServer server([](Connection& connection) {
    (void)connection.ReadRequest();
    connection.Answer("well");
  });
  // More often than libcurl tries again for one request.
  constexpr int kRequests = 12;
  for (int i = 0; i < kRequests; ++i) {
    EXPECT_EQ(Get(server.WideUrl()), "well");
  }
  EXPECT_EQ(server.connections(), kRequests);
}

TEST(GetSync, worksOverTlsWithATrustedCertificate) {
  const host_test::TemporaryDirectory directory;
  const host_test::Certificate certificate = host_test::MakeCertificate("127.0.0.1");
  host_test::WriteFile(directory.Path("trusted.pem"), certificate.pem);
  stock_host::Settings settings;
  settings.ca_file = directory.Path("trusted.pem");
  const RunningHost host(settings);
  LoopbackServer server(Answering("well"), &certificate);
  EXPECT_EQ(Get(server.WideUrl()), "well");
}

// The system's certificates stand in a directory, which is trusted as long as no file is given.
TEST(GetSync, fileOfCertificatesStandsInPlaceOfTheSystems) {
  const host_test::TemporaryDirectory directory;
  const auto certificate = host_test::MakeCertificate("127.0.0.1");
  host_test::WriteFile(directory.Path("ca.pem"), certificate.pem);
  LoopbackServer server(Answering("well"), &certificate);
  std::string body;
  stock_host::Settings settings;
  {
    const host_test::WatchedCalls calls;
    const RunningHost host(settings);
    EXPECT_FALSE(GetSync(server.WideUrl("/x"), body, {}, 20));
    EXPECT_FALSE(host_test::WatchedCalls::Trusted().empty());
  }
  settings.ca_file = directory.Path("ca.pem");
  const host_test::WatchedCalls calls;
  const RunningHost host(settings);
  EXPECT_TRUE(GetSync(server.WideUrl("/x"), body, {}, 20));
  for (const std::string& trusted : host_test::WatchedCalls::Trusted()) {
    EXPECT_EQ(trusted, settings.ca_file);
  }
}

TEST(GetSync, proxyIsAskedWhenOneIsConfigured) {
  LoopbackServer proxy(Echo());
  stock_host::Settings settings;
  settings.proxy = proxy.Url();
  const RunningHost host(settings);
  EXPECT_TRUE(Get(L"http://127.0.0.1:9/x").starts_with("GET http://127.0.0.1:9/x HTTP/1.1\r\n"));
}

TEST(GetSync, configuredProxyIsAskedWhateverTheEnvironmentLeavesOut) {
  LoopbackServer proxy(Echo());
  LoopbackServer server(Echo());
  for (const char* variable : {"NO_PROXY", "no_proxy"}) {
    for (const char* hosts : {"*", "127.0.0.1", "localhost,127.0.0.1"}) {
      setenv(variable, hosts, 1);
      stock_host::Settings settings;
      settings.proxy = proxy.Url();
      const RunningHost host(settings);
      std::string body;
      EXPECT_TRUE(GetSync(server.WideUrl("/x"), body, {}, 20)) << variable << hosts;
      unsetenv(variable);
    }
  }
  EXPECT_EQ(proxy.requests(), 6);
  EXPECT_EQ(server.connections(), 0);
}

TEST(GetSync, proxyOfTheEnvironmentIsNotAsked) {
  LoopbackServer proxy(Echo());
  setenv("http_proxy", proxy.Url().c_str(), 1);
  setenv("ALL_PROXY", proxy.Url().c_str(), 1);
  const RunningHost host;
  LoopbackServer server(Answering("straight"));
  EXPECT_EQ(Get(server.WideUrl()), "straight");
  EXPECT_EQ(proxy.connections(), 0);
  unsetenv("http_proxy");
  unsetenv("ALL_PROXY");
}

TEST(GetSync, passwordFileOfTheUserIsNotRead) {
  const host_test::TemporaryDirectory home;
  host_test::WriteFile(home.Path(".netrc"), "machine 127.0.0.1 login user password secret\n");
  setenv("HOME", home.Path().c_str(), 1);
  const RunningHost host;
  LoopbackServer server(Echo());
  EXPECT_EQ(Get(server.WideUrl()).find("Authorization"), std::string::npos);
}

TEST(GetSync, serverMaySetNoCookie) {
  const RunningHost host;
  LoopbackServer server([](Connection& connection) {
    for (std::string request = connection.ReadRequest(); !request.empty();
         request = connection.ReadRequest()) {
      connection.Answer(request, "Set-Cookie: a=b\r\n");
    }
  });
  (void)Get(server.WideUrl());
  EXPECT_EQ(Get(server.WideUrl()).find("Cookie"), std::string::npos);
}

class Unsendable : public testing::TestWithParam<std::wstring> {};

TEST_P(Unsendable, urlFailsThroughTheCallback) {
  Answers answers;
  {
    const RunningHost host;
    GetAsyn(GetParam(), answers.Callback(), {}, kLimit);
    ASSERT_TRUE(answers.Wait());
    EXPECT_EQ(stock_host::ReadCounters().failures.invalid, 1U);
    EXPECT_EQ(stock_host::ConnectionState(), stock_host::Connection::kNoServer);
    std::string body = "before";
    EXPECT_FALSE(GetSync(GetParam(), body, {}, kLimit));
    EXPECT_EQ(body, "");
  }
  const auto given = answers.Given();
  ASSERT_EQ(given.size(), 1U);
  EXPECT_FALSE(given[0].ok);
  EXPECT_EQ(given[0].body, std::nullopt);
  EXPECT_EQ(given[0].length, 0U);
  EXPECT_NE(given[0].thread, std::this_thread::get_id());
}

INSTANTIATE_TEST_SUITE_P(Each, Unsendable,
                         testing::Values(L"", L"/pc/rt/stock_trade", L"127.0.0.1/x", L"http://", L"http:///x",
                                         L"file:///etc/passwd", L"ftp://127.0.0.1/x", L"gopher://127.0.0.1/x",
                                         L"scp://127.0.0.1/x", L"http://user@127.0.0.1/",
                                         L"http://user:word@127.0.0.1/", L"http://127.0.0.1/#part",
                                         L"http://127.0.0.1/a\nb", L"http://127.0.0.1/\r\nX: y",
                                         L"http://127.0.0.1:99999/", L"http://127.0.0.1:x/",
                                         L"http://\u4e2d\u6587/", std::wstring(L"http://127.0.0.1/\0x", 19)));

TEST(Unsendable, headerThatWouldBeTwoIsRefused) {
  const RunningHost host;
  LoopbackServer server(Answering("well"));
  std::string body;
  EXPECT_FALSE(GetSync(server.WideUrl(), body, {{"X-One", "1\r\nX-Two: 2"}}, kLimit));
  EXPECT_FALSE(GetSync(server.WideUrl(), body, {{"X One", "1"}}, kLimit));
  EXPECT_FALSE(GetSync(server.WideUrl(), body, {{"", "1"}}, kLimit));
  EXPECT_EQ(server.connections(), 0);
}

TEST(GetAsyn, callsBackOnAThreadOfTheHost) {
  const RunningHost host;
  LoopbackServer server(Answering("well"));
  Answers answers;
  GetAsyn(server.WideUrl(), answers.Callback(), {}, kLimit);
  ASSERT_TRUE(answers.Wait());
  EXPECT_TRUE(answers.Given()[0].ok);
  EXPECT_EQ(answers.Given()[0].body, "well");
  EXPECT_NE(answers.Given()[0].thread, std::this_thread::get_id());
}

TEST(GetAsyn, emptyBodyIsNoMissingBody) {
  const RunningHost host;
  LoopbackServer server(Answering(""));
  Answers answers;
  GetAsyn(server.WideUrl(), answers.Callback(), {}, kLimit);
  ASSERT_TRUE(answers.Wait());
  EXPECT_TRUE(answers.Given()[0].ok);
  EXPECT_EQ(answers.Given()[0].body, "");
}

TEST(GetAsyn, emptyCallbackIsNoCrash) {
  const RunningHost host;
  LoopbackServer server(Answering("well"));
  GetAsyn(server.WideUrl(), AsynCallback(), {}, kLimit);
  EXPECT_EQ(Get(server.WideUrl()), "well");
}

TEST(GetAsyn, whatACallbackThrowsIsLoggedAndDropped) {
  const RunningHost host;
  LoopbackServer server(Answering("well"));
  Answers answers;
  const AsynCallback collect = answers.Callback();
  const AsynCallback throwing = [&](bool ok, const char* body, std::size_t length) {
    collect(ok, body, length);
    throw std::runtime_error("thrown on purpose");
  };
  const AsynCallback throwing_anything = [&](bool ok, const char* body, std::size_t length) {
    collect(ok, body, length);
    throw 42;
  };
  for (int i = 0; i < 8; ++i) {
    GetAsyn(server.WideUrl(), throwing, {}, kLimit);
    GetAsyn(server.WideUrl(), throwing_anything, {}, kLimit);
  }
  ASSERT_TRUE(answers.Wait(16));
  stock_host::Stop();
  EXPECT_EQ(answers.Given().size(), 16U);
  EXPECT_NE(host.LogFile().find("dropped an exception: thrown on purpose"), std::string::npos);
  EXPECT_NE(host.LogFile().find("dropped an exception of unknown type"), std::string::npos);
}

TEST(GetAsyn, hundredRequestsAtOnceEachGetTheirOwnAnswer) {
  const RunningHost host;
  LoopbackServer server(Echo());
  std::vector<Answers> answers(100);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    GetAsyn(server.WideUrl("/" + std::to_string(i)), answers[i].Callback(), {}, kLimit);
  }
  for (std::size_t i = 0; i < answers.size(); ++i) {
    ASSERT_TRUE(answers[i].Wait());
    EXPECT_TRUE(answers[i].Given()[0].body->starts_with("GET /" + std::to_string(i) + " ")) << i;
  }
  stock_host::Stop();
  for (Answers& one : answers) {
    EXPECT_EQ(one.Given().size(), 1U);
  }
  EXPECT_EQ(stock_host::ReadCounters().succeeded, 100U);
}

TEST(GetAsyn, requestsFromManyThreadsAllSucceed) {
  const RunningHost host;
  LoopbackServer server(Answering("well"));
  Answers answers;
  std::vector<std::thread> threads;
  std::atomic<int> sync_ok{0};
  for (int i = 0; i < 10; ++i) {
    threads.emplace_back([&] {
      for (int k = 0; k < 10; ++k) {
        GetAsyn(server.WideUrl(), answers.Callback(), {}, kLimit);
        std::string body;
        sync_ok += GetSync(server.WideUrl(), body, {}, kLimit) ? 1 : 0;
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(sync_ok, 100);
  EXPECT_TRUE(answers.Wait(100));
}

// The thread that waits for answers is held up, and so are none of the requests that others send meanwhile.
TEST(GetAsyn, requestOnAKeptConnectionIsSentByItsCaller) {
  const RunningHost host;
  LoopbackServer server(Answering("well"));
  std::latch held{1};
  std::latch let_go{1};
  std::atomic<bool> is_first{true};
  stock_host::SetListener([&](const stock_host::Event& event) {
    if (event.kind == stock_host::Event::Kind::kExchangeEnded && is_first.exchange(false)) {
      held.count_down();
      let_go.wait();
    }
  });
  Answers answers;
  GetAsyn(server.WideUrl(), answers.Callback(), {}, kLimit);
  held.wait();
  GetAsyn(server.WideUrl(), answers.Callback(), {}, kLimit);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kLimit);
  while (server.requests() < 2 && std::chrono::steady_clock::now() < end) std::this_thread::yield();
  EXPECT_EQ(server.requests(), 2);
  let_go.count_down();
  EXPECT_TRUE(answers.Wait(2));
  stock_host::SetListener(nullptr);
}

// Though it was asked for after one that may take longer, and nothing comes that would wake anybody.
TEST(FetchLater, limitOfEachRequestHolds) {
  LoopbackServer silent([](Connection& connection) { connection.WaitForClose(); });
  std::atomic<int> late{0};
  {
    const RunningHost host;
    for (const std::chrono::milliseconds limit : {60'000ms, 300ms, 400ms}) {
      stock_host::HttpRequest request;
      request.url = silent.Url();
      request.limit = limit;
      stock_host::TheHttpClient().FetchLater(std::move(request), [&](const stock_host::HttpAnswer& answer) {
        late += answer.error == stock_host::HttpError::kTimeout ? 1 : 0;
      });
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kLimit);
    while (late < 2 && std::chrono::steady_clock::now() < end) std::this_thread::yield();
  }
  EXPECT_EQ(late, 2);
}

// There are four call-back threads: with eight call-backs that wait, all are busy.
TEST(GetSync, worksFromInsideCallbacksThatKeepEveryThreadBusy) {
  const RunningHost host;
  LoopbackServer server(Answering("well"));
  Answers answers;
  const AsynCallback collect = answers.Callback();
  std::atomic<int> inner_ok{0};
  for (int i = 0; i < 8; ++i) {
    GetAsyn(
        server.WideUrl(),
        [&](bool ok, const char* body, std::size_t length) {
          std::string inner;
          for (int k = 0; k < 3; ++k) {
            inner_ok += GetSync(server.WideUrl(), inner, {}, kLimit) ? 1 : 0;
          }
          collect(ok, body, length);
        },
        {}, kLimit);
  }
  ASSERT_TRUE(answers.Wait(8));
  EXPECT_EQ(inner_ok, 24);
}

TEST(GetAsyn, callbackMayStartTheNextRequest) {
  const RunningHost host;
  LoopbackServer server(Answering("well"));
  Answers answers;
  const AsynCallback collect = answers.Callback();
  std::function<void(int)> go = [&](int left) {
    GetAsyn(
        server.WideUrl(),
        [&, left](bool ok, const char* body, std::size_t length) {
          if (left > 0) {
            go(left - 1);
          }
          collect(ok, body, length);
        },
        {}, kLimit);
  };
  go(20);
  EXPECT_TRUE(answers.Wait(21));
  stock_host::Stop();
}

// A call-back that does not come back costs one thread, not the others.
TEST(GetAsyn, slowCallbackDoesNotHoldUpOtherRequests) {
  const RunningHost host;
  LoopbackServer server(Answering("well"));
  std::mutex mutex;
  std::condition_variable changed;
  bool go_on = false;
  Answers slow;
  const AsynCallback collect_slow = slow.Callback();
  GetAsyn(
      server.WideUrl(),
      [&](bool ok, const char* body, std::size_t length) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return go_on; });
        collect_slow(ok, body, length);
      },
      {}, kLimit);
  Answers others;
  for (int i = 0; i < 20; ++i) {
    GetAsyn(server.WideUrl(), others.Callback(), {}, kLimit);
  }
  EXPECT_TRUE(others.Wait(20));
  EXPECT_TRUE(slow.Given().empty());
  {
    const std::lock_guard lock(mutex);
    go_on = true;
  }
  changed.notify_all();
  EXPECT_TRUE(slow.Wait());
}

}  // namespace
