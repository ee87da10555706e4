// The update check against a real HTTPS server on 127.0.0.1 (version_server.py),
// with a certificate authority made for the run.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "update_check/endpoint_client.h"
#include "update_check/update_check.h"

// Passed to posix_spawn so the server process inherits this process's environment.
extern char** environ;

namespace orvane {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Kind = CheckOutcome::Kind;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// run() checks that no error text contains this value, so it must not occur in messages by chance.
const std::string kToken = "tok-3f9a7c21";
const std::string kNewerBody = R"({"version":"0.0.2","download_url":"https://example.com/get"})";
// What kNewerBody decodes to; the answer cases below show 0.0.2 counts as newer and 0.0.1 as not
// newer.
const UpdateInfo kNewerInfo{"0.0.2", "https://example.com/get"};

// Scripts carry bodies as hex so arbitrary bytes, NUL included, pass through JSON unchanged. Each
// byte becomes two lowercase digits, high nibble first: '{' (0x7B) gives "7b".
std::string hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// A logged request lists headers as [name, value] pairs. Stored names are lowercased before
// comparing, so `name` must be given in lowercase; the first match wins.
std::optional<std::string> header(const json& request, std::string_view name) {
  for (const auto& pair : request.at("headers")) {
    std::string key = pair.at(0);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    if (key == name) return pair.at(1).get<std::string>();
  }
  return std::nullopt;
}

// One server process for the whole suite; every test talks to its own paths
// (/t/<id>/...), so tests never see each other's requests.
class VersionServiceTest : public testing::Test {
 protected:
  // Failures are stored in setup_error_ instead of asserted, because a static suite hook cannot
  // fail each test; SetUp reports them per test.
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/orvane-update-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      setup_error_ = "mkdtemp failed";
      return;
    }
    dir_ = pattern;
    int to_server[2];
    int from_server[2];
    // O_CLOEXEC keeps every pipe end out of the child except the two dup2 places on its stdin and
    // stdout. If the child inherited the write end of to_server, it would never see end of input.
    if (pipe2(to_server, O_CLOEXEC) != 0 || pipe2(from_server, O_CLOEXEC) != 0) {
      setup_error_ = "pipe failed";
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_server[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_server[1], STDOUT_FILENO);
    std::string script = ORVANE_VERSION_SERVER;
    std::string directory = dir_.string();
    std::string python = "/usr/bin/python3";
    // posix_spawn takes mutable char pointers, hence the std::string buffers instead of literals.
    char* argv[] = {python.data(), script.data(), directory.data(), nullptr};
    const int spawned = posix_spawn(&server_pid_, python.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends so that reading from_server sees end of file once the
    // server exits.
    close(to_server[0]);
    close(from_server[1]);
    // Kept open for the whole suite; closing it in TearDownTestSuite is what tells the server to
    // stop.
    server_input_ = to_server[1];
    if (spawned != 0) {
      server_pid_ = -1;
      close(from_server[0]);
      setup_error_ = "could not start " + python;
      return;
    }

    // The first line names the ports; certificate generation takes a moment.
    std::string line;
    // Reads until a newline arrives, the pipe ends or 30 s pass.
    const auto deadline = Clock::now() + 30s;
    while (line.find('\n') == std::string::npos && Clock::now() < deadline) {
      pollfd fd{from_server[0], POLLIN, 0};
      // A 200 ms poll lets the loop recheck the deadline instead of blocking in read.
      if (poll(&fd, 1, 200) <= 0) continue;
      char buffer[512];
      const ssize_t n = read(from_server[0], buffer, sizeof buffer);
      if (n <= 0) break;
      line.append(buffer, static_cast<std::size_t>(n));
    }
    close(from_server[0]);
    try {
      // Any bytes after the first newline are dropped. A missing key throws from at(), and
      // malformed or partial output throws from parse; both end up in setup_error_ with the raw
      // text.
      const json ports = json::parse(line.substr(0, line.find('\n')));
      tls_port_ = ports.at("tls");
      other_tls_port_ = ports.at("tls_other");
      untrusted_port_ = ports.at("tls_untrusted");
      plain_port_ = ports.at("plain");
      ca_file_ = ports.at("ca");
    } catch (const std::exception&) {
      setup_error_ = "the version server did not start: '" + line + "'";
    }
  }

  static void TearDownTestSuite() {
    // Closing input first lets the server stop on its own; SIGTERM follows in case it has not, and
    // waitpid reaps it before the directory is removed.
    if (server_input_ >= 0) close(server_input_);  // the server exits on end of input
    server_input_ = -1;
    if (server_pid_ > 0) {
      kill(server_pid_, SIGTERM);
      waitpid(server_pid_, nullptr, 0);
      server_pid_ = -1;
    }
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }

  // With a failed suite setup, each test fails here at once with the stored reason instead of
  // timing out against no server.
  void SetUp() override { ASSERT_EQ(setup_error_, ""); }

  // A fresh path segment for each use, so records never mix.
  static std::string new_id() {
    // For a parameterized case the names are like "Answers/AnswerTest" and
    // "OutcomeFollowsTheAnswer/equal", giving
    // "Answers_AnswerTest_OutcomeFollowsTheAnswer_equal_7"; the counter keeps two ids taken in one
    // test apart.
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name + "_" + std::to_string(++id_counter_);
  }

  static void script(const std::string& id, const json& behaviour) {
    const fs::path target = dir_ / "scripts" / (id + ".json");
    // Writing to a temporary name and renaming means anyone reading target finds either no file or
    // the whole script, never a partial one.
    const fs::path temporary = target.string() + ".tmp";
    std::ofstream(temporary) << behaviour.dump();
    fs::rename(temporary, target);
  }

  // Every request the server received for `id`, in order.
  static std::vector<json> requests(const std::string& id) {
    std::vector<json> out;
    // When the server logged nothing for `id` the file does not exist, the stream fails and the
    // result is empty, which the tests read as zero requests.
    std::ifstream log(dir_ / "log" / (id + ".jsonl"));
    for (std::string line; std::getline(log, line);) out.push_back(json::parse(line));
    return out;
  }

  static std::string address(const std::string& host, int port, const std::string& id) {
    return "https://" + host + ":" + std::to_string(port) + "/t/" + id;
  }
  static std::string version_address(const std::string& host, int port, const std::string& id) {
    return address(host, port, id) + "/api/launcher/version";
  }

  // Points at the TLS port that presents a certificate from ca_file_, so a scripted answer is
  // reached unless the test changes a field.
  static CheckConfig config_for(const std::string& id) {
    CheckConfig config;
    config.base_url = address("127.0.0.1", tls_port_, id);
    config.token = kToken;
    config.ca_file = ca_file_;
    config.platform = "linux-deb";
    return config;
  }

  // check_once, with the checks every outcome must pass.
  static CheckOutcome run(const CheckConfig& config) {
    // A nullopt here is a failure of its own, and a default outcome is returned so the caller's
    // checks still run.
    const auto outcome = check_once(config);
    EXPECT_TRUE(outcome.has_value());
    if (!outcome) return {};
    if (!config.token.empty()) {
      EXPECT_EQ(outcome->error.find(config.token), std::string::npos) << outcome->error;
    }
    // An outcome carries error text exactly when it is a Failure.
    EXPECT_EQ(outcome->kind == Kind::Failure, !outcome->error.empty()) << outcome->error;
    return *outcome;
  }

  static inline std::string setup_error_;
  static inline fs::path dir_;
  static inline pid_t server_pid_ = -1;
  static inline int server_input_ = -1;
  static inline int tls_port_ = 0;
  static inline int other_tls_port_ = 0;
  static inline int untrusted_port_ = 0;
  static inline int plain_port_ = 0;
  static inline std::string ca_file_;
  static inline int id_counter_ = 0;
};

TEST_F(VersionServiceTest, NewerVersionArrivesExactlyAsSentWithBearerAndPlatform) {
  const std::string id = new_id();
  // Spaces around the version and inside the address must come back verbatim; the version still
  // reads as newer because parsing ignores surrounding white space.
  script(id, {{"body_hex", hex(R"({"version":" 0.0.2 ","download_url":"https://example.com/a b"})")}});
  const auto outcome = run(config_for(id));
  EXPECT_EQ(outcome.kind, Kind::Newer) << outcome.error;
  EXPECT_EQ(outcome.info, (UpdateInfo{" 0.0.2 ", "https://example.com/a b"}));

  const auto seen = requests(id);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]["method"], "GET");
  EXPECT_EQ(seen[0]["path"], "/t/" + id + "/api/launcher/version?platform=linux-deb");
  // The configured token is sent as a Bearer credential.
  EXPECT_EQ(header(seen[0], "authorization"), "Bearer " + kToken);
  // Only what curl always sends besides our credential: no cookies, no
  // compression, no body, no user agent of our own.
  std::vector<std::string> names;
  // Names are lowercased and sorted so the comparison ignores case and order.
  for (const auto& pair : seen[0]["headers"]) {
    std::string name = pair[0];
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"accept", "authorization", "host"}));
}

TEST_F(VersionServiceTest, PlatformIsSentAsConfigured) {
  // Two platform values in one test, each with its own id, show the query follows the
  // configuration and not a fixed default.
  for (const std::string platform : {"linux-rpm", "linux-deb"}) {
    const std::string id = new_id();
    script(id, {{"body_hex", hex(kNewerBody)}});
    auto config = config_for(id);
    config.platform = platform;
    EXPECT_EQ(run(config).kind, Kind::Newer);
    const auto seen = requests(id);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]["path"], "/t/" + id + "/api/launcher/version?platform=" + platform);
  }
}

// One scripted answer: HTTP status, raw body, and the kind and info the check must produce from
// them.
struct AnswerCase {
  std::string name;
  int status;
  std::string body;
  Kind kind;
  std::optional<UpdateInfo> info;
};

// Lets gtest print the case name instead of dumping the struct's bytes.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class AnswerTest : public VersionServiceTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerTest, OutcomeFollowsTheAnswer) {
  const auto& c = GetParam();
  const std::string id = new_id();
  script(id, {{"status", c.status}, {"body_hex", hex(c.body)}});
  const auto outcome = run(config_for(id));
  EXPECT_EQ(outcome.kind, c.kind) << outcome.error;
  EXPECT_EQ(outcome.info, c.info);
  // A single request per check, whatever the answer, so failures are not retried.
  EXPECT_EQ(requests(id).size(), 1u);
}

// deep_member(2) gives {"deep":[[]],"version":"0.0.2","download_url":"u"}: one object and two
// arrays, three levels.
std::string deep_member(int levels) {
  return R"({"deep":)" + std::string(static_cast<std::size_t>(levels), '[') +
         std::string(static_cast<std::size_t>(levels), ']') + R"(,"version":"0.0.2","download_url":"u"})";
}

// A readable answer that is not newer still delivers its info, even with an unreadable version.
// Status 203 is read like 200, while 404, 500 and 599 fail even with a valid body.
INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerTest,
    testing::Values(
        AnswerCase{"equal", 200, R"({"version":"0.0.1","download_url":"u"})", Kind::NotNewer, UpdateInfo{"0.0.1", "u"}},
        AnswerCase{"older", 200, R"({"version":"0.0.0","download_url":"u"})", Kind::NotNewer, UpdateInfo{"0.0.0", "u"}},
        AnswerCase{"unreadable_version", 200, R"({"version":"latest","download_url":"u"})", Kind::NotNewer,
                   UpdateInfo{"latest", "u"}},
        AnswerCase{"extra_members", 200,
                   R"({"notes":{"fr":["a",{"b":null}]},"size":12.5,"version":"0.0.2","download_url":"u","beta":true})",
                   Kind::Newer, UpdateInfo{"0.0.2", "u"}},
        AnswerCase{"array_form", 200, R"(["0.0.2","u"])", Kind::Newer, UpdateInfo{"0.0.2", "u"}},
        AnswerCase{"status_203_is_read", 203, kNewerBody, Kind::Newer, kNewerInfo},
        AnswerCase{"nesting_128", 200, deep_member(127), Kind::Newer, UpdateInfo{"0.0.2", "u"}},
        AnswerCase{"nesting_129", 200, deep_member(128), Kind::Failure, std::nullopt},
        AnswerCase{"number_as_version", 200, R"({"version":2,"download_url":"u"})", Kind::Failure, std::nullopt},
        AnswerCase{"missing_download_url", 200, R"({"version":"0.0.2"})", Kind::Failure, std::nullopt},
        AnswerCase{"duplicated_member", 200, R"({"version":"0.0.2","download_url":"u","version":"0.0.3"})",
                   Kind::Failure, std::nullopt},
        AnswerCase{"status_404_with_valid_body", 404, kNewerBody, Kind::Failure, std::nullopt},
        AnswerCase{"status_500_with_valid_body", 500, kNewerBody, Kind::Failure, std::nullopt},
        AnswerCase{"status_599_with_valid_body", 599, kNewerBody, Kind::Failure, std::nullopt},
        AnswerCase{"empty_body", 200, "", Kind::Failure, std::nullopt},
        AnswerCase{"trailing_garbage", 200, kNewerBody + "x", Kind::Failure, std::nullopt},
        AnswerCase{"nul_after_value", 200, kNewerBody + std::string(1, '\0'), Kind::Failure, std::nullopt}),
    [](const testing::TestParamInfo<AnswerCase>& test) { return test.param.name; });

// Where a redirect from 127.0.0.1:<tls> leads, and whether the credential may
// travel with it.
struct RedirectCase {
  std::string name;
  std::string host;
  // Chooses the second TLS port, a different origin on the same host.
  bool other_port;
  // Whether the redirected request must still carry the Authorization header.
  bool keeps_credential;
};

void PrintTo(const RedirectCase& c, std::ostream* os) { *os << c.name; }

class RedirectTest : public VersionServiceTest, public testing::WithParamInterface<RedirectCase> {};

TEST_P(RedirectTest, CredentialStaysWithItsOrigin) {
  const auto& c = GetParam();
  const std::string from = new_id();
  const std::string to = new_id();
  const int port = c.other_port ? other_tls_port_ : tls_port_;
  // The redirect target includes its own query, which is followed as given.
  script(from, {{"status", 302}, {"location", version_address(c.host, port, to) + "?platform=x"}});
  script(to, {{"body_hex", hex(kNewerBody)}});

  const auto outcome = run(config_for(from));
  EXPECT_EQ(outcome.kind, Kind::Newer) << outcome.error;
  EXPECT_EQ(outcome.info, kNewerInfo);

  const auto first = requests(from);
  const auto second = requests(to);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  // The first request always carries the credential; only the target's request differs between
  // cases.
  EXPECT_EQ(header(first[0], "authorization"), "Bearer " + kToken);
  if (c.keeps_credential) {
    EXPECT_EQ(header(second[0], "authorization"), "Bearer " + kToken);
  } else {
    EXPECT_EQ(header(second[0], "authorization"), std::nullopt);
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, RedirectTest,
                         testing::Values(
                             // Same host, scheme and port: the control that shows the check below
                             // would notice a forwarded credential.
                             RedirectCase{"same_origin", "127.0.0.1", false, true},
                             RedirectCase{"other_host", "localhost", false, false},
                             RedirectCase{"other_port", "127.0.0.1", true, false}),
                         [](const testing::TestParamInfo<RedirectCase>& test) { return test.param.name; });

TEST_F(VersionServiceTest, RedirectLoopStopsAfterTenRedirects) {
  const std::string id = new_id();
  // The location points back at the same path, so the client keeps redirecting until its limit.
  script(id, {{"status", 302}, {"location", version_address("127.0.0.1", tls_port_, id)}});
  const auto outcome = run(config_for(id));
  EXPECT_EQ(outcome.kind, Kind::Failure);
  // Eleven logged requests on one id show the limit is exactly ten redirects, not more or fewer.
  EXPECT_EQ(requests(id).size(), 11u);  // the first request and ten redirects
}

TEST_F(VersionServiceTest, PlainHttpIsNeverUsed) {
  // A redirect down to http: refused before connecting.
  const std::string from = new_id();
  const std::string to = new_id();
  script(from,
         {{"status", 301},
          {"location", "http://127.0.0.1:" + std::to_string(plain_port_) + "/t/" + to + "/api/launcher/version"}});
  script(to, {{"body_hex", hex(kNewerBody)}});
  EXPECT_EQ(run(config_for(from)).kind, Kind::Failure);
  EXPECT_EQ(requests(from).size(), 1u);
  // No request reaches the plain port, not even a connection that logs.
  EXPECT_EQ(requests(to).size(), 0u);

  // A service configured with an http address: not even the first request.
  const std::string direct = new_id();
  script(direct, {{"body_hex", hex(kNewerBody)}});
  auto config = config_for(direct);
  config.base_url = "http://127.0.0.1:" + std::to_string(plain_port_) + "/t/" + direct;
  EXPECT_EQ(run(config).kind, Kind::Failure);
  // With an http base address the check fails without sending anything.
  EXPECT_EQ(requests(direct).size(), 0u);
}

TEST_F(VersionServiceTest, UntrustedCertificateFailsBeforeTheRequest) {
  const std::string id = new_id();
  script(id, {{"body_hex", hex(kNewerBody)}});
  auto config = config_for(id);
  // The untrusted port's certificate does not chain to ca_file_, so the handshake fails before any
  // HTTP request is logged.
  config.base_url = address("127.0.0.1", untrusted_port_, id);
  EXPECT_EQ(run(config).kind, Kind::Failure);

  // Without our CA file the system store applies, which does not know the
  // test authority either.
  config = config_for(id);
  config.ca_file.clear();
  EXPECT_EQ(run(config).kind, Kind::Failure);
  // Both attempts used the same id, so zero requests means neither got past TLS.
  EXPECT_EQ(requests(id).size(), 0u);
}

TEST_F(VersionServiceTest, TokenThatWouldBreakTheHeaderIsRefusedBeforeAnyRequest) {
  // Line breaks, carriage returns, NUL, tab, DEL and escape: each could split or corrupt the
  // Authorization header. Each one must fail with no request logged.
  const std::vector<std::string> tokens = {"abc\nX-Injected: 1",
                                           "abc\r\nX-Injected: 1",
                                           "abc\rdef",
                                           std::string("abc\0def", 7),
                                           "abc\tdef",
                                           "abc\x7f",
                                           "\x1b"};
  for (const std::string& bad : tokens) {
    const std::string id = new_id();
    script(id, {{"body_hex", hex(kNewerBody)}});
    auto config = config_for(id);
    config.token = bad;
    const auto outcome = run(config);
    EXPECT_EQ(outcome.kind, Kind::Failure);
    EXPECT_EQ(requests(id).size(), 0u);
  }
}

TEST_F(VersionServiceTest, ErrorTextNeverRepeatsTheToken) {
  // The server sends the client to a host named after the credential; curl
  // reaches it on loopback (*.localhost) and names it when the certificate
  // does not match.
  const std::string id = new_id();
  // The host label is the token itself, so any message quoting the host would repeat it.
  script(id, {{"status", 302}, {"location", "https://" + kToken + ".localhost:" + std::to_string(tls_port_) + "/"}});
  const auto outcome = run(config_for(id));  // run() checks the error text
  EXPECT_EQ(outcome.kind, Kind::Failure);
  // The message did quote the host, so the check above was not vacuous.
  EXPECT_NE(outcome.error.find(".localhost"), std::string::npos) << outcome.error;
}

TEST_F(VersionServiceTest, ServerThatNeverAnswersTheHeadTimesOut) {
  const std::string id = new_id();
  // The server waits 20 s before the response head, well past the 1.5 s limit.
  script(id, {{"head_delay", 20}, {"body_hex", hex(kNewerBody)}});
  auto config = config_for(id);
  config.head_timeout = 1500ms;
  const auto start = Clock::now();
  const auto outcome = run(config);
  const auto elapsed = Clock::now() - start;
  EXPECT_EQ(outcome.kind, Kind::Failure);
  EXPECT_GE(elapsed, 1500ms);
  // The upper bound shows the check gave up at its limit instead of waiting for the server.
  EXPECT_LT(elapsed, 5s);
}

TEST_F(VersionServiceTest, BodyThatStallsTimesOut) {
  const std::string id = new_id();
  // After 10 bytes the body stops for 20 s; only the body timeout can end the check early.
  script(id, {{"stall_after", 10}, {"stall", 20}, {"body_hex", hex(kNewerBody)}});
  auto config = config_for(id);
  config.body_timeout = 1500ms;
  const auto start = Clock::now();
  const auto outcome = run(config);
  const auto elapsed = Clock::now() - start;
  EXPECT_EQ(outcome.kind, Kind::Failure);
  EXPECT_GE(elapsed, 1500ms);
  EXPECT_LT(elapsed, 5s);
}

TEST_F(VersionServiceTest, HeadAndBodyHaveSeparateClocks) {
  // 1.2 s for the head and about 1.6 s for the body: more than the head's
  // 2 s in all, yet within each phase's own limit.
  const std::string id = new_id();
  // kNewerBody is 60 bytes; with 20 trailing spaces it is 80 bytes, sent as 8 chunks of 10, 0.2 s
  // apart. Trailing white space is allowed after JSON.
  const std::string body = kNewerBody + std::string(20, ' ');
  script(id, {{"head_delay", 1.2}, {"chunk", 10}, {"chunk_delay", 0.2}, {"body_hex", hex(body)}});
  auto config = config_for(id);
  config.head_timeout = 2000ms;
  config.body_timeout = 3000ms;
  const auto start = Clock::now();
  const auto outcome = run(config);
  EXPECT_EQ(outcome.kind, Kind::Newer) << outcome.error;
  // More than 2 s in all yet Newer: the head limit did not keep running through the body.
  EXPECT_GT(Clock::now() - start, 2000ms);
}

struct SizeCase {
  std::string name;
  // Body length in bytes after padding kNewerBody with spaces.
  std::size_t size;
  // Whether the server announces the length in a Content-Length header.
  bool content_length;
  Kind kind;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class BodySizeTest : public VersionServiceTest, public testing::WithParamInterface<SizeCase> {};

// 1 << 20 is 1,048,576 bytes and is accepted; one byte more fails, announced or not, as does a 3
// MiB body sent without a length.
TEST_P(BodySizeTest, BodyIsCappedAtOneMebibyte) {
  const auto& c = GetParam();
  const std::string id = new_id();
  std::string body = kNewerBody;
  // Padding with spaces keeps the body valid JSON, so only its size decides the outcome.
  body.resize(c.size, ' ');
  script(id, {{"content_length", c.content_length}, {"body_hex", hex(body)}});
  const auto outcome = run(config_for(id));
  EXPECT_EQ(outcome.kind, c.kind) << outcome.error;
}

INSTANTIATE_TEST_SUITE_P(Sizes, BodySizeTest,
                         testing::Values(SizeCase{"exactly_the_cap_announced", 1 << 20, true, Kind::Newer},
                                         SizeCase{"exactly_the_cap_unannounced", 1 << 20, false, Kind::Newer},
                                         SizeCase{"one_over_announced", (1 << 20) + 1, true, Kind::Failure},
                                         SizeCase{"one_over_unannounced", (1 << 20) + 1, false, Kind::Failure},
                                         SizeCase{"far_over_unannounced", 3 << 20, false, Kind::Failure}),
                         [](const testing::TestParamInfo<SizeCase>& test) { return test.param.name; });

TEST_F(VersionServiceTest, NoServiceConfiguredMeansNoRequest) {
  // An empty base_url gives NotNewer with no info; no id is scripted because no request is
  // expected.
  CheckConfig config;
  config.token = kToken;
  const auto outcome = run(config);
  EXPECT_EQ(outcome.kind, Kind::NotNewer);
  EXPECT_EQ(outcome.info, std::nullopt);
}

// The thread's message as the GUI thread would see it, polling.
std::optional<UpdateCheckResult> wait_for_message(UpdateReceiver& receiver) {
  // Polls every 10 ms for up to 15 s, the way a GUI loop would call try_receive between frames.
  const auto deadline = Clock::now() + 15s;
  while (Clock::now() < deadline) {
    if (auto message = receiver.try_receive()) return message;
    std::this_thread::sleep_for(10ms);
  }
  return std::nullopt;
}

TEST_F(VersionServiceTest, SpawnedCheckDeliversOneMessage) {
  const std::string newer = new_id();
  script(newer, {{"body_hex", hex(kNewerBody)}});
  auto receiver = spawn_check(config_for(newer));
  ASSERT_TRUE(receiver.has_value());
  auto message = wait_for_message(*receiver);
  ASSERT_TRUE(message.has_value());
  ASSERT_TRUE(std::holds_alternative<UpdateAvailable>(*message));
  EXPECT_EQ(std::get<UpdateAvailable>(*message).info, kNewerInfo);
  // A check sends exactly one message; a second try_receive finds nothing.
  EXPECT_FALSE(receiver->try_receive().has_value());

  for (const int status : {200, 500}) {
    const std::string id = new_id();
    // With status 200 the answer 0.0.1 is not newer; with 500 the check fails. Both reach the
    // receiver as NoUpdate, so a spawned check does not tell these cases apart.
    script(id, {{"status", status}, {"body_hex", hex(R"(["0.0.1","u"])")}});
    auto other = spawn_check(config_for(id));
    ASSERT_TRUE(other.has_value());
    message = wait_for_message(*other);
    ASSERT_TRUE(message.has_value());
    EXPECT_TRUE(std::holds_alternative<NoUpdate>(*message)) << status;
  }
}

// platform_key looks at the file system only.
TEST(PlatformKey, FollowsWhichPackageToolExists) {
  char pattern[] = "/tmp/orvane-platform-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  std::ofstream(dir / "file") << "x";
  fs::create_directory(dir / "directory");
  fs::create_symlink(dir / "file", dir / "link");
  fs::create_symlink(dir / "nowhere", dir / "dangling");

  struct Case {
    const char* dpkg;
    const char* rpm;
    const char* expected;
  };
  // The dpkg path counts when it is a file, a directory or a link to a file, and then gives
  // linux-deb. Otherwise an rpm path that exists gives linux-rpm. A dangling link counts as
  // missing, and with neither present the answer is linux-deb.
  for (const Case& c : {Case{"file", "file", "linux-deb"}, Case{"missing", "file", "linux-rpm"},
                        Case{"missing", "missing", "linux-deb"}, Case{"directory", "missing", "linux-deb"},
                        Case{"link", "file", "linux-deb"}, Case{"dangling", "file", "linux-rpm"},
                        Case{"missing", "directory", "linux-rpm"}, Case{"missing", "dangling", "linux-deb"}}) {
    EXPECT_EQ(platform_key(dir / c.dpkg, dir / c.rpm), c.expected) << c.dpkg << " / " << c.rpm;
  }
  // Removes the temporary tree with its links; a dangling link is removed itself, not followed.
  fs::remove_all(dir);
}

}  // namespace
}  // namespace orvane
