// gaugebench view's server, in this process on a free port: what it refuses
// (a table of malformed and unwelcome requests, each with its status and
// reason), what a click does through it, and how it reloads a module whose
// file changes, keeping the variables, and shows a module that cannot load.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "cli_runner.h"
#include "host/panel_session.h"
#include "host/model_actions.h"
#include "host/variable_ranges.h"
#include "pe/pe_file.h"
#include "support/file_stamp.h"
#include "view/view_server.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Holds one parsed answer: status stays 0 when nothing arrived or the text did not start with an
// HTTP/1.1 status line; head is the status line and headers up to the blank line, body is
// everything after it.
struct Reply {
  int status = 0;
  std::string head;
  std::string body;
};

// Sends raw bytes on a fresh connection and reads the answer until the
// server closes it (every request here asks to close).
Reply rawRequest(int port, const std::string& bytes) {
  // Every early return hands back this default Reply, so a failed socket or connect shows up in
  // the tests as status 0 with empty head and body, not as an exception.
  Reply reply;
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return reply;
  // The five-second receive timeout bounds the read loop below: if the server neither completes
  // the body nor closes, recv returns an error after 5 s and the reply is built from what arrived.
  timeval timeout{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port comes from bind() as an int and is narrowed to 16 bits and put in network byte order;
  // the address is always loopback, the only one these servers listen on.
  address.sin_port = htons(uint16_t(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return reply;
  }
  // send may take only part of the buffer, so the loop resumes at `sent` until all bytes are out.
  // MSG_NOSIGNAL turns a write to a connection the server already closed into an error return
  // instead of SIGPIPE ending the test process; the loop then stops and the server's refusal is
  // still read.
  for (size_t sent = 0; sent < bytes.size();) {
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += size_t(n);
  }
  // Until the body is whole: after some errors the library keeps the
  // connection open a while, though the request asked to close it.
  auto complete = [](const std::string& text) {
    // The answer counts as whole once the blank line after the headers is there and the body has
    // at least Content-Length bytes. Example: headers end at split = 100, Content-Length: 42,
    // text.size() = 146 gives 146 - 100 - 4 = 42, which is enough.
    size_t split = text.find("\r\n\r\n");
    if (split == std::string::npos) return false;
    // A Content-Length found after the blank line is inside the body, not a header, so it is
    // ignored; with no such header the lambda stays false and reading goes on until the server
    // closes or the timeout ends it.
    size_t length = text.find("Content-Length: ");
    if (length == std::string::npos || length > split) return false;
    // std::stoul reads the digits and stops at the following "\r", so the rest of the text need
    // not be cut off first.
    return text.size() - split - 4 >= std::stoul(text.substr(length + 16));
  };
  std::string text;
  char buffer[4096];
  // The completeness check runs before each recv, so a whole answer stops the loop even while the
  // connection is still open; recv returns 0 on close and -1 on timeout, both ending it.
  for (ssize_t n; !complete(text) && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) text.append(buffer, size_t(n));
  ::close(fd);
  // With no blank line at all, substr(0, npos) puts the whole text in head and the body stays
  // empty.
  size_t split = text.find("\r\n\r\n");
  reply.head = text.substr(0, split);
  reply.body = split == std::string::npos ? "" : text.substr(split + 4);
  // The three characters after "HTTP/1.1 " are the status code, e.g. "HTTP/1.1 413 Payload Too
  // Large" gives 413; any other start leaves status at 0.
  if (text.rfind("HTTP/1.1 ", 0) == 0) reply.status = std::stoi(text.substr(9, 3));
  return reply;
}

// Each test starts at most one server through startOn and talks to it over real sockets; TearDown
// stops it, waits for its thread and only then removes the temporary folder.
class ViewServerTest : public ::testing::Test {
 protected:
  // The host models and the watch interval go straight into the server options; the 300 ms default
  // is what the tests that do not reload use, and the reload test passes a shorter one.
  void startOn(const std::string& path, std::vector<std::string> hostModels = {},
               std::chrono::milliseconds watchInterval = std::chrono::milliseconds(300)) {
    // Port 0 lets bind() pick a free port, whose number it returns; bind must succeed before
    // serve() runs on the thread, which blocks there until stop() is called.
    server_ = std::make_unique<gb::view::ViewServer>(gb::view::ViewServerOptions{
        .path = path, .port = 0, .hostModels = std::move(hostModels), .watchInterval = watchInterval});
    gb::Result<int> port = server_->bind();
    // A failed bind records a fatal failure and returns from startOn before any thread starts, so
    // port_ stays 0 and TearDown finds nothing to join.
    ASSERT_TRUE(port) << port.error().message;
    port_ = *port;
    thread_ = std::thread([this] { server_->serve(); });
  }
  // stop() must come before join(), since serve() does not return by itself; the folder is reset
  // last so the files the server reads or watches stay in place while its thread runs.
  void TearDown() override {
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
    folder_.reset();
  }
  // A fresh temporary folder for the test's files, made on first use and
  // removed once the server has stopped.
  const fs::path& folder() {
    // The folder is created with the name "view-server-test" on the first call only; later calls
    // in the same test return the same path.
    if (!folder_) folder_.emplace("view-server-test");
    return folder_->path();
  }
  // The Host header must name the numeric address and the bound port: the refusal table shows that
  // another name, even localhost with the same port, is refused with 403.
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

  // Connection: close lets rawRequest also finish when the server closes after answering.
  Reply get(const std::string& target) {
    return rawRequest(port_, "GET " + target + " HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n\r\n");
  }
  // Content-Length is the body's byte count, so the server reads exactly this body.
  Reply post(const std::string& target, const std::string& body) {
    return rawRequest(port_, "POST " + target + " HTTP/1.1\r\nHost: " + host() +
                                 "\r\nContent-Type: application/json\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  }
  // Parsing with exceptions off turns a body that is not JSON into a discarded value; EXPECT
  // rather than ASSERT records a bad status and still returns, so callers such as waitFor can
  // retry.
  json state() {
    Reply reply = get("/api/state");
    EXPECT_EQ(reply.status, 200) << reply.body;
    return json::parse(reply.body, nullptr, false);
  }
  // Polls the state until `ready` holds, for at most five seconds.
  json waitFor(const std::function<bool(const json&)>& ready) {
    // At most 500 tries with a 10 ms sleep between them, about five seconds plus request time; a
    // discarded (non-JSON) state never satisfies `ready`.
    json s;
    for (int i = 0; i < 500; ++i) {
      s = state();
      if (!s.is_discarded() && ready(s)) return s;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // On timeout the test fails but the last state is still returned, so the caller's following
    // expectations report on it; the dump is cut to 400 characters to keep the message short.
    ADD_FAILURE() << "state never got there; last: " << s.dump().substr(0, 400);
    return s;
  }

  // Null until startOn; TearDown checks it so tests that never start a server also tear down.
  std::unique_ptr<gb::view::ViewServer> server_;
  std::thread thread_;
  // 0 until bind succeeds; every request helper uses it.
  int port_ = 0;
  // Empty until folder() is first called.
  std::optional<test::TempFolder> folder_;
};

// One malformed or unwelcome request and the answer it must get: the bytes are built at run time
// from host() because the port is only known after bind, and `reason` is matched as a substring of
// the JSON "error" field.
struct BadRequest {
  const char* name;
  std::function<std::string(const std::string& host)> bytes;
  int status;
  const char* reason;  // a part of the JSON error message
};

// extraHeaders must be whole header lines, each ending in "\r\n"; they go after Content-Type and
// before Content-Length, and `type` lets a test send a body that is not JSON.
std::string postWith(const std::string& host, const std::string& target, const std::string& body,
                     const std::string& extraHeaders = "", const std::string& type = "application/json") {
  return "POST " + target + " HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: " + type + "\r\n" + extraHeaders +
         "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}
// Same layout as postWith for GET, with no body and no Content-Length.
std::string getWith(const std::string& host, const std::string& target, const std::string& extraHeaders = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n" + extraHeaders + "Connection: close\r\n\r\n";
}

// A chunked POST whose one chunk is `size` bytes of a valid click body.
std::string chunkedClick(const std::string& host, size_t size) {
  // The 16-byte click JSON is padded with spaces up to `size`, which keeps it valid JSON; a size
  // below 16 would cut the JSON short.
  std::string body = R"({"x":10,"y":100})";
  body.resize(size, ' ');
  char length[16];
  // Chunked framing gives the chunk length in hexadecimal: 20 bytes is written "14", 64 * 1024 =
  // 65536 is written "10000"; sixteen characters hold any size_t in hex.
  std::snprintf(length, sizeof length, "%zx", body.size());
  // The one data chunk is followed by the zero-length chunk that ends the body.
  return "POST /api/click HTTP/1.1\r\nHost: " + host +
         "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" + length +
         "\r\n" + body + "\r\n0\r\n\r\n";
}

// Every entry here is refused, so none changes the session: the recording entries still find
// nothing recorded, and the checks after the loop find no click counted. The localhost entry keeps
// host()'s port and swaps only the name; the 414 entry's 9000-digit parameter alone passes 8 KiB;
// the second range in "0-9,20-14" ends before it starts.
const BadRequest kBadRequests[] = {
    {"another site's name", [](auto&) { return getWith("evil.example:80", "/"); }, 403, "is not this viewer's address"},
    {"localhost instead of the address", [](auto& h) { return getWith("localhost:" + h.substr(h.find(':') + 1), "/"); }, 403, "open http://127.0.0.1:"},
    {"no Host header", [](auto&) { return std::string("GET / HTTP/1.0\r\n\r\n"); }, 400, "no Host header"},
    {"two Host headers", [](auto& h) { return "GET / HTTP/1.1\r\nHost: " + h + "\r\nHost: " + h + "\r\nConnection: close\r\n\r\n"; }, 400, "more than one Host"},
    {"a post from another site's page", [](auto& h) { return postWith(h, "/api/click", R"({"x":1,"y":1})", "Origin: http://evil.example\r\n"); }, 403, "only pages served by this viewer"},
    {"an unknown page", [](auto& h) { return getWith(h, "/etc/passwd"); }, 404, "no such page"},
    {"DELETE on an action", [](auto& h) { return "DELETE /api/click HTTP/1.1\r\nHost: " + h + "\r\nConnection: close\r\n\r\n"; }, 405, "use POST"},
    {"GET on an action", [](auto& h) { return getWith(h, "/api/reset"); }, 405, "use POST"},
    {"POST on the page", [](auto& h) { return postWith(h, "/", "{}"); }, 405, "use GET"},
    {"a form post", [](auto& h) { return postWith(h, "/api/click", "x=1&y=1", "", "application/x-www-form-urlencoded"); }, 415, "must be JSON"},
    {"a body over the limit", [](auto& h) { return postWith(h, "/api/click", std::string(5000, ' ')); }, 413, "at most 4096"},
    {"a chunked body over the limit", [](auto& h) { return chunkedClick(h, 64 * 1024); }, 411, "with a Content-Length"},
    {"a small chunked body", [](auto& h) { return chunkedClick(h, 20); }, 411, "with a Content-Length"},
    {"two different Content-Length headers", [](auto& h) { return "POST /api/step HTTP/1.1\r\nHost: " + h + "\r\nContent-Type: application/json\r\nContent-Length: 2\r\nContent-Length: 7\r\nConnection: close\r\n\r\n{}"; }, 400, "two different Content-Length headers"},
    {"a Content-Length that is no number", [](auto& h) { return "POST /api/step HTTP/1.1\r\nHost: " + h + "\r\nContent-Type: application/json\r\nContent-Length: 1x\r\nConnection: close\r\n\r\n{}"; }, 400, "is not a number"},
    {"a body that is not JSON", [](auto& h) { return postWith(h, "/api/click", "{x: 1"); }, 400, "not valid JSON"},
    {"a JSON array", [](auto& h) { return postWith(h, "/api/click", "[1, 2]"); }, 400, "must be a JSON object"},
    {"an unknown field", [](auto& h) { return postWith(h, "/api/click", R"({"x":1,"y":1,"z":1})"); }, 400, "unknown field 'z'"},
    {"a missing field", [](auto& h) { return postWith(h, "/api/click", R"({"x":1})"); }, 400, "field 'y' is missing"},
    {"a fractional pixel", [](auto& h) { return postWith(h, "/api/click", R"({"x":1.5,"y":1})"); }, 400, "'x' must be a whole number"},
    {"a pixel far off", [](auto& h) { return postWith(h, "/api/click", R"({"x":1,"y":99999999999999999999})"); }, 400, "field 'y'"},
    {"a string for a number", [](auto& h) { return postWith(h, "/api/click-area", R"({"index":"2"})"); }, 400, "'index' must be a whole number"},
    {"a variable the bench does not model", [](auto& h) { return postWith(h, "/api/variable", R"({"token":999,"value":1})"); }, 400, "unknown host variable token 999"},
    {"a variable value out of range", [](auto& h) { return postWith(h, "/api/variable", R"({"token":318,"value":1e300})"); }, 400, "variable 318 StripOffset takes values from -16384 to 16384"},
    {"a lever position far out", [](auto& h) { return postWith(h, "/api/variable", R"({"token":326,"value":1e9})"); }, 400, "variable 326 LeverPosition takes values from 0 to 16382, not 1e+09"},
    {"a lever position below 0", [](auto& h) { return postWith(h, "/api/variable", R"({"token":326,"value":-1})"); }, 400, "variable 326 LeverPosition takes values from 0 to 16382"},
    {"a strip value just past its end", [](auto& h) { return postWith(h, "/api/variable", R"({"token":318,"value":-16385})"); }, 400, "variable 318 StripOffset takes values from -16384 to 16384"},
    {"a lever target far out", [](auto& h) { return postWith(h, "/api/model", R"({"rate":1e7,"target":-1e9})"); }, 400, "the target of 326 LeverPosition lies from 0 to 16382"},
    {"a lever target past the top", [](auto& h) { return postWith(h, "/api/model", R"({"target":16383})"); }, 400, "the target of 326 LeverPosition lies from 0 to 16382"},
    {"a negative travel rate", [](auto& h) { return postWith(h, "/api/model", R"({"rate":-1})"); }, 400, "the travel rate lies from 0 to 1e+07"},
    {"a travel rate past the top", [](auto& h) { return postWith(h, "/api/model", R"({"rate":1e8})"); }, 400, "the travel rate lies from 0 to 1e+07"},
    {"a model change with nothing in it", [](auto& h) { return postWith(h, "/api/model", "{}"); }, 400, "give 'rate'"},
    {"run with a word", [](auto& h) { return postWith(h, "/api/run", R"({"running":"yes"})"); }, 400, "true or false"},
    {"step with a field", [](auto& h) { return postWith(h, "/api/step", R"({"frames":3})"); }, 400, "takes none"},
    {"an area the list does not have", [](auto& h) { return postWith(h, "/api/click-area", R"({"index":7})"); }, 409, "no clickable area 7"},
    {"a negative log position", [](auto& h) { return getWith(h, "/api/state?since=-1"); }, 400, "'since' must be a whole number"},
    {"a log position in words", [](auto& h) { return getWith(h, "/api/state?since=ten"); }, 400, "'since'"},
    {"an unknown query parameter", [](auto& h) { return getWith(h, "/api/state?debug=1"); }, 400, "unknown query parameter 'debug'"},
    {"a parameter given twice", [](auto& h) { return getWith(h, "/api/state?since=1&since=2"); }, 400, "more than once"},
    {"a zoom past 8", [](auto& h) { return getWith(h, "/api/frame.png?scale=9"); }, 400, "'scale'"},
    {"a Range the library cannot read", [](auto& h) { return getWith(h, "/api/state", "Range: bytes=0-9,20-14\r\n"); }, 416, "unsatisfiable range"},
    {"a request line that is no request", [](auto&) { return std::string("HELLO THERE\r\n\r\n"); }, 400, "bad request"},
    {"a recording saved while nothing was recorded", [](auto& h) { return getWith(h, "/api/recording"); }, 409, "nothing has been recorded"},
    {"a recording stopped that never started", [](auto& h) { return postWith(h, "/api/recording", R"({"on":false})"); }, 409, "nothing is being recorded"},
    {"recording with a word", [](auto& h) { return postWith(h, "/api/recording", R"({"on":"yes"})"); }, 400, "true or false"},
    {"DELETE on the recording", [](auto& h) { return "DELETE /api/recording HTTP/1.1\r\nHost: " + h + "\r\nConnection: close\r\n\r\n"; }, 405, "use GET or POST"},
    {"an address over 8 KiB", [](auto& h) { return getWith(h, "/api/state?since=" + std::string(9000, '1')); }, 414, "too long"},
};

// Each entry goes on its own connection to the same server; SCOPED_TRACE labels any failure with
// the entry's name.
TEST_F(ViewServerTest, RefusesBadRequestsWithAStatusAndAReason) {
  startOn(QUANDEL_GAU_PATH);
  for (const BadRequest& bad : kBadRequests) {
    SCOPED_TRACE(bad.name);
    // host() is read here, after startOn has set port_, which is why the table holds functions
    // rather than fixed strings.
    Reply reply = rawRequest(port_, bad.bytes(host()));
    EXPECT_EQ(reply.status, bad.status) << reply.head << "\n" << reply.body;
    // A refusal must itself be JSON carrying the same status as the HTTP status line and an
    // "error" text containing the entry's reason.
    json body = json::parse(reply.body, nullptr, false);
    ASSERT_FALSE(body.is_discarded()) << "not JSON: " << reply.body;
    EXPECT_EQ(body.value("status", 0), bad.status);
    EXPECT_NE(body.value("error", "").find(bad.reason), std::string::npos) << body.dump();
    // Method refusals must also say which methods the path takes, in an Allow header.
    if (bad.status == 405) EXPECT_NE(reply.head.find("Allow: "), std::string::npos);
  }
  // None of it hurt the viewer or the gauge.
  EXPECT_EQ(get("/").status, 200);
  // An empty error and zero clicks show that none of the refused requests reached the gauge.
  json s = state();
  EXPECT_EQ(s["error"], "");
  EXPECT_EQ(s["clicks"], 0);
}

// The page's fields come from the host model: names, units, and a target
// and rate for what travels; a target for what does not is refused.
TEST_F(ViewServerTest, DescribesEachVariableAsTheHostModelGivesIt) {
  // The flaps gauge runs with the host model file from its scenarios folder instead of the default
  // model.
  startOn(FLAPS_GAU_PATH, {FLAPS_SCENARIOS_DIR "/host-model.toml"});
  json s = state();
  // Token numbers are JSON object keys, so they are looked up as strings.
  EXPECT_EQ(s["variableViews"]["800"]["name"], "FlapsHandle");
  EXPECT_EQ(s["variableViews"]["800"]["unit"], "detent");
  // No "travel" entry for 800, which is why the model change below that names a target for it is
  // refused.
  EXPECT_FALSE(s["variableViews"]["800"].contains("travel"));
  EXPECT_EQ(s["variableRanges"]["801"], json::parse(R"({"min": 0, "max": 40})"));
  Reply refused = post("/api/model", R"({"token":800,"target":1})");
  EXPECT_EQ(refused.status, 400);
  EXPECT_NE(refused.body.find("variable 800 FlapsHandle does not travel"), std::string::npos) << refused.body;
  // A click is answered by the model's step, and told by name.
  json click = json::parse(post("/api/click", R"({"x":20,"y":80})").body);
  ASSERT_EQ(click["events"].size(), 1u);
  EXPECT_EQ(click["events"][0]["name"], "FlapsIncrement");
  EXPECT_EQ(click["changes"][0]["after"], 1.0);
}

TEST_F(ViewServerTest, AQuandelLeverTravelsByTokenOrAsTheFirstTravellingVariable) {
  startOn(QUANDEL_GAU_PATH);
  json s = state();
  EXPECT_EQ(s["variableViews"]["326"]["name"], "LeverPosition");
  // The expected rate is compared exactly as the double 16384.0 / 1.5.
  EXPECT_EQ(s["variableViews"]["326"]["travel"]["rate"], 16384.0 / 1.5);
  EXPECT_FALSE(s["variableViews"]["318"].contains("travel"));
  // Paused and with rate 0, the target set next shows in the variable at once, so no waiting is
  // needed before reading it.
  ASSERT_EQ(post("/api/run", R"({"running":false})").status, 200);
  ASSERT_EQ(post("/api/model", R"({"token":326,"rate":0,"target":4096})").status, 200);
  EXPECT_EQ(state()["variables"]["326"], 4096.0);
  // 318 has no travel, so a target for it is refused; token 0 is refused because tokens start at
  // 1.
  EXPECT_EQ(post("/api/model", R"({"token":318,"target":1})").status, 400);
  EXPECT_EQ(post("/api/model", R"({"token":0,"rate":1})").status, 400) << "a token is 1 or more";
}

TEST_F(ViewServerTest, ListsTheGaugesOwnVariablesWithTheirRanges) {
  // The page builds its variable panel from these: the trim gauge's tokens
  // alone (no group of the default model attaches to it), a range where its
  // records give one.
  startOn(TRIM_GAU_PATH);
  json s = state();
  std::vector<std::string> tokens;
  // A json object keeps its keys sorted as strings, so the tokens come out in the order "700" to
  // "703".
  for (const auto& [token, value] : s["variables"].items()) tokens.push_back(token);
  EXPECT_EQ(tokens, (std::vector<std::string>{"700", "701", "702", "703"}));
  EXPECT_EQ(s["variableRanges"], json::parse(R"({"700": {"min": 0, "max": 1000}})"));
  // 318 is not among the trim gauge's tokens, so setting it is refused; 703 has no range in
  // variableRanges, so even -1e300 is taken.
  EXPECT_EQ(post("/api/variable", R"({"token":318,"value":0})").status, 400);
  EXPECT_EQ(post("/api/variable", R"({"token":703,"value":-1e300})").status, 200);
}

TEST_F(ViewServerTest, ServesThePageAndAFrameWithoutReachingElsewhere) {
  startOn(QUANDEL_GAU_PATH);
  Reply page = get("/");
  ASSERT_EQ(page.status, 200);
  // The page's policy must start from default-src 'none', so the browser fetches nothing the
  // policy does not name.
  EXPECT_NE(page.head.find("Content-Security-Policy: default-src 'none'"), std::string::npos);
  // Searching for "http" also catches "https" addresses.
  EXPECT_EQ(page.body.find("http"), std::string::npos) << "the page names an address elsewhere";
  // The script and the style sheet the page names, with their types, and the
  // constants the script takes from the bench rather than restating them.
  for (const auto& [path, type] : {std::pair{"/app.js", "text/javascript"}, std::pair{"/style.css", "text/css"}}) {
    Reply asset = get(path);
    ASSERT_EQ(asset.status, 200) << path;
    EXPECT_NE(page.body.find(std::string("\"") + path + "\""), std::string::npos) << "the page does not name " << path;
    EXPECT_NE(asset.head.find(std::string("Content-Type: ") + type), std::string::npos) << asset.head;
    EXPECT_EQ(asset.body.find("http"), std::string::npos) << path << " names an address elsewhere";
  }
  // The constants must equal the bench's own values, so the script cannot drift from them.
  json constants = json::parse(get("/api/constants").body);
  EXPECT_EQ(constants["frameRate"], gb::host::kFrameRate);
  EXPECT_EQ(constants["travelRate"]["max"], gb::host::kTravelRateRange.max);
  Reply png = get("/api/frame.png?scale=2&areas=1");
  ASSERT_EQ(png.status, 200);
  EXPECT_NE(png.head.find("Content-Type: image/png"), std::string::npos);
  // More than 24 bytes are needed so that the width and height at offsets 16 to 23 exist; a PNG
  // starts with the byte 0x89 followed by "PNG".
  ASSERT_GT(png.body.size(), 24u);
  EXPECT_EQ(png.body.substr(1, 3), "PNG");
  // Width and height in the IHDR chunk: the gauge's 74 x 178, doubled.
  auto be32 = [&](size_t at) {
    return uint32_t(uint8_t(png.body[at])) << 24 | uint32_t(uint8_t(png.body[at + 1])) << 16 |
           uint32_t(uint8_t(png.body[at + 2])) << 8 | uint32_t(uint8_t(png.body[at + 3]));
  };
  // The width at offset 16 and the height at offset 20: 74 * 2 = 148 and 178 * 2 = 356 at scale 2.
  EXPECT_EQ(be32(16), 148u);
  EXPECT_EQ(be32(20), 356u);
}

TEST_F(ViewServerTest, StateCarriesThePictureOnlyWhenThePageDoesNotHaveIt) {
  startOn(QUANDEL_GAU_PATH);
  for (const char* overflow : {"0", "1"}) {
    // Both overflow settings go through the same check that a known frame key drops the image but
    // keeps its placement.
    SCOPED_TRACE(std::string("overflow=") + overflow);
    const std::string query = std::string("/api/state?overflow=") + overflow;
    // Paused, so the frame stays the one the page has.
    ASSERT_EQ(post("/api/run", R"({"running":false})").status, 200);
    Reply first = get(query);
    ASSERT_EQ(first.status, 200);
    json fresh = json::parse(first.body);
    const std::string key = fresh["frameKey"];
    ASSERT_TRUE(fresh["frame"].contains("image"));
    // rfind with position 0 only matches at the start, so this is a prefix test for a base64 PNG
    // data URL.
    EXPECT_EQ(fresh["frame"]["image"].get<std::string>().rfind("data:image/png;base64,", 0), 0u);

    // Sending the key back as `have` must return the same key with no image.
    json known = json::parse(get(query + "&have=" + key).body);
    ASSERT_EQ(known["frameKey"], key);
    EXPECT_FALSE(known["frame"].contains("image"));
    // Where the picture lies is told either way, the same.
    for (const char* field : {"originX", "originY", "imageWidth", "imageHeight"})
      EXPECT_EQ(known["frame"][field], fresh["frame"][field]) << field;
  }
  // With overflow off the picture is clipped to the gauge's 74 x 178 at origin 0; with it on the
  // picture is taller and starts one pixel in.
  json clipped = json::parse(get("/api/state?overflow=0").body);
  EXPECT_EQ(clipped["frame"]["imageWidth"], 74);
  EXPECT_EQ(clipped["frame"]["imageHeight"], 178);
  EXPECT_EQ(clipped["frame"]["originX"], 0);
  json overflow = json::parse(get("/api/state?overflow=1").body);
  EXPECT_GT(overflow["frame"]["imageHeight"].get<int>(), 178) << "the handle reaches below the gauge";
  EXPECT_EQ(overflow["frame"]["originX"], 1) << "one pixel of margin for the outline";
}

TEST_F(ViewServerTest, AClickOnTheMiddleAreaStepsTheLever) {
  startOn(QUANDEL_GAU_PATH);
  // Rate 0 makes the lever jump to its target instead of travelling there.
  ASSERT_EQ(post("/api/model", R"({"rate":0})").status, 200);
  // At (10, 100) the click lands in area 2, whose handler sends SpeedBrakeSetEvent with 4096.
  Reply click = post("/api/click", R"({"x":10,"y":100})");
  ASSERT_EQ(click.status, 200) << click.body;
  json outcome = json::parse(click.body);
  EXPECT_EQ(outcome["hit"], true);
  EXPECT_EQ(outcome["area"], 2);
  ASSERT_EQ(outcome["events"].size(), 1u);
  EXPECT_EQ(outcome["events"][0]["name"], "SpeedBrakeSetEvent");
  EXPECT_EQ(outcome["events"][0]["value"], 4096);
  // The gauge thread applies the event in its own time, so the state is polled until 326 reads
  // 4096 rather than read once.
  json s = waitFor([](const json& s) { return s["variables"]["326"] == 4096.0; });
  EXPECT_EQ(s["model"]["target"], 4096.0);
  EXPECT_EQ(s["keyEvents"], 1);
  // The log's lines are joined with newlines so each expected line can be searched for as text.
  std::string log;
  const json lines = state()["log"];
  for (const json& line : lines) log += line["text"].get<std::string>() + "\n";
  EXPECT_NE(log.find("key event SpeedBrakeSetEvent 4096"), std::string::npos) << log;
  EXPECT_NE(log.find("var 326 LeverPosition: 0 -> 4096"), std::string::npos) << log;

  // A dead row between two areas reaches no handler.
  json miss = json::parse(post("/api/click", R"({"x":10,"y":85})").body);
  // A miss still answers 200, with hit false and no events.
  EXPECT_EQ(miss["hit"], false);
  EXPECT_TRUE(miss["events"].empty());
}

TEST_F(ViewServerTest, APausedGaugeShowsAnInstantLeverTargetAtOnce) {
  startOn(QUANDEL_GAU_PATH);
  // Paused and with rate 0, the target must show without any frame being run.
  ASSERT_EQ(post("/api/run", R"({"running":false})").status, 200);
  ASSERT_EQ(post("/api/model", R"({"rate":0})").status, 200);
  const json before = state();
  ASSERT_EQ(post("/api/model", R"({"target":8192})").status, 200);
  const json after = state();
  EXPECT_EQ(after["variables"]["326"], 8192.0);
  // frameCount rising while paused shows a frame was drawn for the new lever position.
  EXPECT_GT(after["frameCount"].get<int>(), before["frameCount"].get<int>()) << "the picture follows the lever";
  std::string log;
  for (const json& line : after["log"]) log += line["text"].get<std::string>() + "\n";
  EXPECT_NE(log.find("var 326 LeverPosition: 0 -> 8192"), std::string::npos) << log;
}

TEST_F(ViewServerTest, ARecordedSessionPlaysBackAndPasses) {
  // folder() is called before startOn, so the folder exists before the server thread starts.
  const fs::path& dir = folder();
  startOn(QUANDEL_GAU_PATH);
  // Whatever happened before is not part of the recording: Record resets.
  ASSERT_EQ(post("/api/click", R"({"x":10,"y":100})").status, 200);
  ASSERT_EQ(post("/api/recording", R"({"on":true})").status, 200);
  // A second start while recording is refused with 409.
  EXPECT_EQ(post("/api/recording", R"({"on":true})").status, 409) << "already recording";
  json s = state();
  EXPECT_EQ(s["recording"]["on"], true);
  EXPECT_EQ(s["variables"]["326"], 0.0) << "a fresh module";

  // Time passes between actions, as it does for a user: at least one frame,
  // which the recording keeps as an advance.
  auto letAFramePass = [&] {
    // Reads the current time, then polls until it has moved on, so at least one frame passes;
    // waitFor fails the test if time never advances.
    const double since = state()["time"].get<double>();
    waitFor([&](const json& s) { return s["time"].get<double>() > since; });
  };
  // The expected script below has this as "click 18 128", the one click in it not sent by
  // coordinates.
  ASSERT_EQ(post("/api/click-area", R"({"index":2})").status, 200);
  letAFramePass();
  ASSERT_EQ(post("/api/click", R"({"x":20,"y":120})").status, 200);
  ASSERT_EQ(post("/api/variable", R"({"token":318,"value":-3000.5})").status, 200);
  letAFramePass();
  ASSERT_EQ(post("/api/model", R"({"rate":20000,"target":9000})").status, 200);
  letAFramePass();
  ASSERT_EQ(post("/api/click", R"({"x":20,"y":40})").status, 200);
  // Paused, each step runs one frame, which the script records as "advance 1 frames".
  ASSERT_EQ(post("/api/run", R"({"running":false})").status, 200);
  ASSERT_EQ(post("/api/step", "{}").status, 200);
  ASSERT_EQ(post("/api/click", R"({"x":20,"y":175})").status, 200);
  ASSERT_EQ(post("/api/step", "{}").status, 200);
  // The recording cannot be fetched while it is still running.
  EXPECT_EQ(get("/api/recording").status, 409) << "still recording";
  ASSERT_EQ(post("/api/recording", R"({"on":false})").status, 200);
  EXPECT_EQ(state()["recording"]["on"], false);
  EXPECT_EQ(state()["recording"]["saved"], true);

  Reply saved = get("/api/recording");
  ASSERT_EQ(saved.status, 200) << saved.body;
  EXPECT_NE(saved.head.find("Content-Type: text/plain"), std::string::npos) << saved.head;
  EXPECT_NE(saved.head.find("attachment; filename=\"recording.txt\""), std::string::npos) << saved.head;
  const std::string& script = saved.body;
  // Each expected piece is framed by newlines so it matches whole lines; the last one checks the
  // events in the order the summary lists them, ending with "expect event none".
  for (const char* line : {"\nclick 18 128\n", "\nclick 20 120\n", "\nset 318 -3000.5\n", "\nrate 20000\n",
                           "\ntarget 9000\n", "\nclick 20 40\n", "\nclick 20 175\nadvance 1 frames\n\n# The state reached.\n",
                           "\nexpect var 324 1\n", "\nexpect event SpeedBrakeSetEvent 4096\n"
                           "expect event SpeedBrakeSetEvent 8192\nexpect event SpeedBrakeArmToggleEvent 0\n"
                           "expect event SpeedBrakeSetEvent 4096\nexpect event none\n"})
    EXPECT_NE(script.find(line), std::string::npos) << line << " in\n" << script;
  // The frame waited for before setting the rate must appear as an advance just before the rate
  // line.
  EXPECT_NE(script.find(" frames\nrate 20000"), std::string::npos) << "time between actions is recorded\n" << script;

  // The script is written to the test's folder and played by the command-line tool; exit status 0
  // means every expectation in it held.
  const fs::path file = dir / "recording.txt";
  std::ofstream(file, std::ios::binary) << script;
  test::Outcome played = test::gaugebench({"play", QUANDEL_GAU_PATH, file.string()});
  EXPECT_EQ(played.status, 0) << played.err << "\n" << script;

  // A reset ends a recording, and what was recorded until then plays back too.
  ASSERT_EQ(post("/api/recording", R"({"on":true})").status, 200);
  ASSERT_EQ(post("/api/click", R"({"x":20,"y":120})").status, 200);
  ASSERT_EQ(post("/api/step", "{}").status, 200);
  ASSERT_EQ(post("/api/reset", "{}").status, 200);
  EXPECT_EQ(state()["recording"]["on"], false);
  Reply cut = get("/api/recording");
  ASSERT_EQ(cut.status, 200) << cut.body;
  // trunc replaces the earlier script in the same file.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << cut.body;
  test::Outcome playedCut = test::gaugebench({"play", QUANDEL_GAU_PATH, file.string()});
  EXPECT_EQ(playedCut.status, 0) << playedCut.err << "\n" << cut.body;
  EXPECT_NE(cut.body.find("click 20 120\nadvance 1 frames\n\n# The state reached.\n"), std::string::npos) << cut.body;

  // Paused, nothing happens between Record and Stop: there is nothing to save.
  ASSERT_EQ(post("/api/recording", R"({"on":true})").status, 200);
  ASSERT_EQ(post("/api/recording", R"({"on":false})").status, 200);
  Reply empty = get("/api/recording");
  EXPECT_EQ(empty.status, 409);
  EXPECT_NE(empty.body.find("nothing was recorded"), std::string::npos) << empty.body;
}

TEST_F(ViewServerTest, ReloadsTheModuleWhenItsFileChangesKeepingTheVariables) {
  const fs::path& dir = folder();
  const fs::path module = dir / "quandel.gau";
  // A copy in the test's folder, so the test can replace and remove the module without touching
  // the original.
  fs::copy_file(QUANDEL_GAU_PATH, module, fs::copy_options::overwrite_existing);
  // The file is looked at often, so that the three reloads need not wait for
  // the viewer's usual interval.
  startOn(module.string(), {}, std::chrono::milliseconds(20));
  // These two values are checked after the reload, to show the variables survive it.
  ASSERT_EQ(post("/api/variable", R"({"token":318,"value":5000})").status, 200);
  ASSERT_EQ(post("/api/variable", R"({"token":324,"value":1})").status, 200);

  // Each new file is written beside the module and renamed into its place, so
  // that the viewer, looking often, never sees one half written.
  const fs::path incoming = dir / "incoming.gau";
  // A file that is no module: the error takes the gauge's place, and the server goes on.
  { std::ofstream(incoming, std::ios::binary | std::ios::trunc) << "not a module at all"; }
  // rename replaces the module in one step on the same file system; loadCount 2 counts the first
  // load and this failed one.
  fs::rename(incoming, module);
  json broken = waitFor([](const json& s) { return s["loadCount"] == 2; });
  EXPECT_EQ(broken["loaded"], false);
  EXPECT_NE(broken["error"].get<std::string>().find("quandel.gau"), std::string::npos) << broken["error"];
  Reply refused = post("/api/click", R"({"x":10,"y":100})");
  // A click is refused with 409 while no module is loaded, and the refusal names the file.
  EXPECT_EQ(refused.status, 409);
  EXPECT_NE(refused.body.find("quandel.gau"), std::string::npos) << refused.body;
  EXPECT_EQ(post("/api/variable", R"({"token":318,"value":1})").status, 409) << "the session's state, not the request";

  // A pipe in the module's place: refused unread, and the gauge thread is not
  // left waiting for a writer (every request would time out behind it).
  fs::remove(module);
  ASSERT_EQ(::mkfifo(module.c_str(), 0600), 0);
  json pipe = waitFor([](const json& s) { return s["loadCount"] == 3; });
  EXPECT_NE(pipe["error"].get<std::string>().find("is not a regular file"), std::string::npos) << pipe["error"];
  // The pipe is removed before the good module is renamed into its place.
  fs::remove(module);

  // The module back: loaded again with the variables as they were.
  fs::copy_file(QUANDEL_GAU_PATH, incoming, fs::copy_options::overwrite_existing);
  fs::rename(incoming, module);
  // Load 4 must bring back 318 at 5000 and 324 at 1, the values set before the broken loads.
  json back = waitFor([](const json& s) { return s["loadCount"] == 4; });
  EXPECT_EQ(back["error"], "");
  EXPECT_EQ(back["loaded"], true);
  EXPECT_EQ(back["variables"]["318"], 5000.0);
  EXPECT_EQ(back["variables"]["324"], 1.0);
  EXPECT_EQ(post("/api/click", R"({"x":10,"y":100})").status, 200);

  // Reset: a fresh load with every variable at rest.
  ASSERT_EQ(post("/api/reset", "{}").status, 200);
  json fresh = state();
  EXPECT_EQ(fresh["variables"]["318"], 0.0);
  EXPECT_EQ(fresh["variables"]["324"], 0.0);
}

// A copy of the module whose middle-area handler starts with an invalid
// instruction (ud2), so a click there faults inside the emulated module.
void writeModuleWithFaultingHandler(const fs::path& to) {
  // A session on the original module is opened only to find the second clickable area's handler
  // address; subtracting the module base gives its offset in the loaded image.
  auto session = gb::host::PanelSession::open(QUANDEL_GAU_PATH, {});
  ASSERT_TRUE(session) << session.error().message;
  ASSERT_TRUE((*session)->start());
  auto layout = (*session)->mouseLayout();
  ASSERT_TRUE(layout) << layout.error().message;
  // At least two children are needed because children[1] is used.
  ASSERT_GE(layout->children.size(), 2u);
  // The offset is taken while the session is open, since the module base comes from its engine.
  const uint32_t rva = layout->children[1].record.handler - (*session)->host().engine().moduleBase();
  auto file = gb::pe::loadPeFile(QUANDEL_GAU_PATH);
  ASSERT_TRUE(file) << file.error().message;
  std::optional<uint32_t> offset;
  // The image offset is mapped to a file offset through the section holding it, and both patched
  // bytes must lie in that section's file data. Example: virtualAddress 0x1000, rawOffset 0x400,
  // rva 0x1234 gives offset 0x634.
  for (const gb::pe::Section& section : file->sections)
    if (rva >= section.virtualAddress && rva + 2 <= section.virtualAddress + section.rawSize)
      offset = section.rawOffset + (rva - section.virtualAddress);
  ASSERT_TRUE(offset) << "handler at rva " << rva << " is in no section's file bytes";
  fs::copy_file(QUANDEL_GAU_PATH, to, fs::copy_options::overwrite_existing);
  // Opening for both reading and writing changes the two bytes in place without cutting the file
  // short.
  std::fstream patch(to, std::ios::in | std::ios::out | std::ios::binary);
  patch.seekp(*offset);
  patch.write("\x0f\x0b", 2);
}

TEST_F(ViewServerTest, AModuleThatFaultsShowsTheFaultAndTheServerGoesOn) {
  const fs::path& dir = folder();
  const fs::path module = dir / "quandel.gau";
  // The helper's ASSERTs only return from the helper; this stops the test too if one failed.
  ASSERT_NO_FATAL_FAILURE(writeModuleWithFaultingHandler(module));
  startOn(module.string());

  Reply click = post("/api/click", R"({"x":10,"y":100})");
  ASSERT_EQ(click.status, 200) << click.body;
  json outcome = json::parse(click.body);
  // The click itself still answers 200, carrying the fault, which must name the mouse handler.
  ASSERT_TRUE(outcome.contains("fault")) << click.body;
  EXPECT_NE(outcome["fault"].get<std::string>().find("mouse handler"), std::string::npos) << outcome["fault"];
  json s = state();
  // The fault becomes the session's error, after which clicks and steps are refused with 409 while
  // the page is still served.
  EXPECT_EQ(s["error"], outcome["fault"]);
  EXPECT_EQ(post("/api/click", R"({"x":10,"y":10})").status, 409);
  EXPECT_EQ(post("/api/step", "{}").status, 409);
  EXPECT_EQ(get("/").status, 200);

  // A good module in its place runs again.
  fs::copy_file(QUANDEL_GAU_PATH, module, fs::copy_options::overwrite_existing);
  json back = waitFor([](const json& s) { return s["loadCount"] == 2; });
  EXPECT_EQ(back["error"], "");
  EXPECT_EQ(post("/api/click", R"({"x":10,"y":100})").status, 200);
}

// Range is ignored: every answer comes whole with 200, an action's answer
// included, however many ranges are asked for.
TEST_F(ViewServerTest, IgnoresRangeOnEveryAnswer) {
  startOn(QUANDEL_GAU_PATH);
  std::string manyRanges = "Range: bytes=0-0";
  // One range plus 1499 more gives 1500; the header is 16 + 1499 * 4 = 6012 characters, under the
  // 8 KiB line limit checked below.
  for (int i = 1; i < 1500; ++i) manyRanges += ",0-0";
  const std::string page = get("/").body;
  ASSERT_FALSE(page.empty());
  struct Case {
    const char* name;
    std::string request;
    // Only the page case gives a body to compare whole; the others must answer some JSON object.
    std::string wholeBody;  // empty: any JSON object
  } cases[] = {
      {"one range of the state", getWith(host(), "/api/state", "Range: bytes=0-9\r\n"), ""},
      {"one range of a click's answer", postWith(host(), "/api/click", R"({"x":10,"y":100})", "Range: bytes=0-3\r\n"), ""},
      {"a range past the end", getWith(host(), "/api/state", "Range: bytes=900000-\r\n"), ""},
      {"1500 ranges of the page", getWith(host(), "/", manyRanges + "\r\n"), page},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A request over the library's header limit would be refused for its size, not for its ranges,
    // so the case would test nothing.
    ASSERT_LT(c.request.size(), 8192u) << "the library takes header lines of at most 8 KiB";
    Reply reply = rawRequest(port_, c.request);
    EXPECT_EQ(reply.status, 200) << reply.head;
    // No Content-Range header and status 200 show the ranges were not applied.
    EXPECT_EQ(reply.head.find("Content-Range"), std::string::npos) << reply.head;
    if (!c.wholeBody.empty()) {
      EXPECT_EQ(reply.body, c.wholeBody);
    } else {
      EXPECT_TRUE(json::parse(reply.body, nullptr, false).is_object()) << reply.body.substr(0, 200);
    }
  }
}

// A second viewer on a port in use fails at once, instead of sharing the
// port and half of the requests with the first.
TEST_F(ViewServerTest, ABusyPortIsReportedAtOnce) {
  startOn(QUANDEL_GAU_PATH);
  // Same port as the running server; bind must fail rather than share it.
  gb::view::ViewServer second(gb::view::ViewServerOptions{.path = QUANDEL_GAU_PATH, .port = port_});
  gb::Result<int> bound = second.bind();
  ASSERT_FALSE(bound) << "a second server bound port " << port_;
  // The whole message is compared, including the hint to use port 0.
  EXPECT_EQ(bound.error().message, "port " + std::to_string(port_) + " is in use; --port 0 takes any free port");
  // The first server still answers after the failed bind.
  EXPECT_EQ(get("/").status, 200);
}

TEST(ReloadWatch, LoadsAChangedFileOnlyOnceItHoldsStill) {
  using gb::FileStamp;
  // shouldReload only says yes once the same changed stamp has been seen on two looks in a row;
  // loaded() records what is now in use.
  gb::ReloadWatch watch;
  const FileStamp loaded{true, 100, 5000, 7};
  const FileStamp writing{true, 200, 1000, 7};
  const FileStamp written{true, 300, 6000, 7};
  watch.loaded(loaded);
  EXPECT_FALSE(watch.shouldReload(loaded));
  // The first look at a new stamp only notes it, in case the file is still being written.
  EXPECT_FALSE(watch.shouldReload(writing));  // changed: wait a look
  EXPECT_FALSE(watch.shouldReload(written));  // still changing
  // The same stamp on the next look means the file held still, so it is reloaded.
  EXPECT_TRUE(watch.shouldReload(written));   // held still
  watch.loaded(written);
  EXPECT_FALSE(watch.shouldReload(written));
  // The default stamp stands for a missing file: the loaded module is kept, however many looks see
  // it gone.
  EXPECT_FALSE(watch.shouldReload(FileStamp{}));  // gone: keep what is loaded
  EXPECT_FALSE(watch.shouldReload(FileStamp{}));
  // A stamp equal to the loaded one needs no reload, even after the file was missing.
  EXPECT_FALSE(watch.shouldReload(written));  // back as it was: nothing to do
}

}  // namespace
