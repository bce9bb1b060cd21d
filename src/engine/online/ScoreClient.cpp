/*
 * Keeps finished races on disk until a remote service has ruled on them, with one worker thread
 * doing the network traffic. Callers write a file or set a wish, change the shared lists under the
 * mutex and wake the worker; they read back copies of what it last stored. A pass of the worker
 * registers if there is no token, posts or asks after the queued races, then fetches the board if
 * wanted, and its result sets how long the worker sleeps. The mutex is never held during a
 * request, so the frame loop is not held up by the network.
 */
#include "engine/online/ScoreClient.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"

namespace dl {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Seconds: for connecting, for a whole request, and for a whole request once finalPass_ is set, so
// that one slow answer cannot hold up quitting for long.
constexpr long kConnectTimeoutS = 5, kRequestTimeoutS = 20, kQuittingTimeoutS = 3;
constexpr const char* kTokenFile = "install.json";

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Decides what counts as a race file: "a.json" passes, ".json" alone is too short, and a slash or
// ".." is refused so that a name cannot lead out of the folder. The token's file is refused too,
// or it would be sent as a race or overwritten by one.
bool PlainName(const std::string& n) {
  return !n.empty() && n.size() < 200 && n.find('/') == std::string::npos && n.find("..") == std::string::npos &&
         n != kTokenFile && n.size() > 5 && n.compare(n.size() - 5, 5, ".json") == 0;
}

size_t Collect(char* data, size_t size, size_t count, void* out) {
  auto* s = static_cast<std::string*>(out);
  // Tested before the append, so the body can pass 1 MiB by one chunk at most. Taking 0 bytes of a
  // chunk makes libcurl end the transfer with an error; the status then stays 0, as when there is
  // no answer.
  if (s->size() > (1u << 20)) return 0;  // no answer of ours is this long
  s->append(data, size * count);
  return size * count;
}

}  // namespace

void ScoreClient::GlobalInit() {
  static std::once_flag curlInit;
  std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

ScoreClient::ScoreClient(Config config) : config_(std::move(config)) {
  GlobalInit();
  while (!config_.url.empty() && config_.url.back() == '/') config_.url.pop_back();
  std::error_code ec;
  fs::create_directories(config_.dir, ec);
  // Before the thread starts, so that its first pass has the saved token and the old races. The
  // thread comes last because Loop() uses the other members at once.
  LoadQueue();
  thread_ = std::thread([this] { Loop(); });
}

ScoreClient::~ScoreClient() {
  {
    // Without the mutex the worker could test the flag just before it is set, miss the notify and
    // sleep on.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  // Also waits for the last sends in Flush().
  if (thread_.joinable()) thread_.join();
}

void ScoreClient::LoadQueue() {
  std::error_code ec;
  std::vector<std::string> names;
  for (auto it = fs::directory_iterator(config_.dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (PlainName(n)) names.push_back(n);
  }
  std::sort(names.begin(), names.end());  // the replays' names sort by age
  // A missing or unparsable file gives a discarded value instead of an exception, and the install
  // then registers anew.
  const json saved = json::parse(ReadFile(fs::path(config_.dir) / kTokenFile), nullptr, false);
  std::lock_guard lock(mutex_);
  queue_ = names;
  // Races the service had already taken start as Queued too: the ids in submitted_ are not saved,
  // so these are posted again.
  for (const auto& n : names) standings_[n].state = RaceStanding::State::Queued;
  // A token counts only for the url that issued it. Both urls are compared without trailing
  // slashes, which the constructor has removed by now.
  if (saved.is_object() && saved.value("url", "") == config_.url) token_ = saved.value("token", "");
  if (!names.empty()) Log::Info("scores: %zu races queued from before", names.size());
}

bool ScoreClient::Enqueue(const std::string& name, const std::string& replay) {
  if (!PlainName(name)) return false;
  // The file comes before the list: once the name is in queue_ the worker may read the file at any
  // moment, and an empty read counts as a rejection.
  if (std::string why; !WriteFileAtomic((fs::path(config_.dir) / name).string(), replay, why)) {
    Log::Warn("scores: cannot queue %s in %s (%s)", name.c_str(), config_.dir.c_str(), why.c_str());
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    // A name already queued keeps its place; its file now holds the newer replay.
    if (std::find(queue_.begin(), queue_.end(), name) == queue_.end()) queue_.push_back(name);
    submitted_.erase(name);  // a race continued after its first end is sent again, as it ended last
    standings_[name].state = RaceStanding::State::Queued;
  }
  wake_.notify_all();
  return true;
}

RaceStanding ScoreClient::Standing(const std::string& name) const {
  std::lock_guard lock(mutex_);
  const auto it = standings_.find(name);
  return it == standings_.end() ? RaceStanding{} : it->second;
}

void ScoreClient::RequestBoard() {
  {
    std::lock_guard lock(mutex_);
    boardWanted_ = true;
  }
  wake_.notify_all();
}

OnlineBoard ScoreClient::Board() const {
  std::lock_guard lock(mutex_);
  return board_;
}

size_t ScoreClient::queued() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

bool ScoreClient::reachable() const {
  std::lock_guard lock(mutex_);
  return reachable_;
}

// Blocks until the answer or the timeout. Reads token_ without the mutex, which works because
// after construction only the worker thread touches it. An HTTP error is not a curl error: a 404
// gives status 404 and leaves `error` empty.
ScoreClient::Http ScoreClient::Request(const char* method, const std::string& path, const std::string& body) const {
  Http out;
  CURL* curl = curl_easy_init();
  if (!curl) {
    out.error = "curl_easy_init failed";
    return out;
  }
  const std::string url = config_.url + path;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  std::string auth;
  if (!token_.empty()) {
    auth = "Authorization: Bearer " + token_;
    headers = curl_slist_append(headers, auth.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // libcurl must not use signals for its timeouts in a program with several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutS);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, finalPass_ ? kQuittingTimeoutS : kRequestTimeoutS);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
  // The certificate must lead to a trusted CA and, with the 2 below, be issued for the host in the
  // url.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!config_.ca.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, config_.ca.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out.body);
  if (std::strcmp(method, "POST") == 0) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl keeps this pointer without copying, so `body` has to live until the transfer is
    // over.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  }
  const CURLcode rc = curl_easy_perform(curl);
  if (rc == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.status);
  else out.error = curl_easy_strerror(rc);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return out;
}

bool ScoreClient::EnsureRegistered() {
  if (!token_.empty()) return true;
  const Http r = Request("POST", "/v1/installs", json{{"name", config_.name}}.dump());
  if (r.status != 201) {
    Log::Warn("scores: cannot register with %s: %s", config_.url.c_str(),
              r.status ? (std::to_string(r.status) + " " + r.body).c_str() : r.error.c_str());
    return false;
  }
  const json j = json::parse(r.body, nullptr, false);
  const std::string token = j.is_object() ? j.value("token", "") : "";
  if (token.empty()) return false;
  // The token is the install's password: readable by the player alone.
  if (std::string why; !WriteFileAtomic((fs::path(config_.dir) / kTokenFile).string(),
                                         json{{"url", config_.url}, {"id", j.value("id", "")}, {"token", token}}.dump(), why, 0600))
    Log::Warn("scores: cannot keep the install's token in %s (%s)", config_.dir.c_str(), why.c_str());
  // Used for this run even when the file could not be written.
  token_ = token;
  Log::Info("scores: registered with %s", config_.url.c_str());
  return true;
}

// Ends a race, verified or rejected. A failed removal is ignored: the file left behind is queued
// and sent again at the next start.
void ScoreClient::Decided(const std::string& name, RaceStanding standing) {
  std::error_code ec;
  fs::remove(fs::path(config_.dir) / name, ec);
  std::lock_guard lock(mutex_);
  queue_.erase(std::remove(queue_.begin(), queue_.end(), name), queue_.end());
  submitted_.erase(name);
  standings_[name] = std::move(standing);
  boardWanted_ = true;  // the board may have moved
}

// Sends one queued race, or asks after one already sent; false when the
// service could not be reached (or refused for now).
bool ScoreClient::SendOne(const std::string& name) {
  // 0 means there is no id from this run, so the race is posted; otherwise its verdict is asked
  // for.
  int64_t id = 0;
  {
    std::lock_guard lock(mutex_);
    const auto it = submitted_.find(name);
    if (it != submitted_.end()) id = it->second;
  }
  Http r;
  if (id) {
    r = Request("GET", "/v1/submissions/" + std::to_string(id), "");
  } else {
    const std::string replay = ReadFile(fs::path(config_.dir) / name);
    // Dropped rather than kept, or a file that stays unreadable would come up again on every pass.
    if (replay.empty()) {
      Decided(name, {RaceStanding::State::Rejected, 0, 0, "the queued race could not be read"});
      return true;
    }
    r = Request("POST", "/v1/submissions", replay);  // the same race again is the same submission
  }
  if (r.status == 401) {
    std::lock_guard lock(mutex_);
    token_.clear();  // registered elsewhere, or revoked: register again
    return false;
  }
  // No answer, trouble at the service or too many requests: the race stays queued for a later try.
  // A 503 thus waits, while a 404 goes on to become a rejection.
  if (r.status == 0 || r.status >= 500 || r.status == 429) return false;
  const json j = json::parse(r.body, nullptr, false);
  if (r.status >= 400 || !j.is_object()) {
    // The service refused the race itself: it never counts, so it leaves the queue.
    const std::string why = j.is_object() ? j.value("error", "") : r.body;
    Log::Warn("scores: %s refused: %s", name.c_str(), why.c_str());
    Decided(name, {RaceStanding::State::Rejected, 0, 0, why});
    return true;
  }
  const std::string status = j.value("status", "");
  if (status == "verified") {
    Decided(name, {RaceStanding::State::Verified, j.value("rank", json(0)).is_number() ? j["rank"].get<int64_t>() : 0,
                   j.value("metres", int64_t{0}), ""});
  } else if (status == "rejected") {
    Decided(name, {RaceStanding::State::Rejected, 0, 0, j.value("reason", "")});
  } else {
    // No verdict yet: the race stays in queue_, and the id stored here makes the next pass ask
    // with GET instead of posting the replay again.
    std::lock_guard lock(mutex_);
    submitted_[name] = j.value("id", int64_t{0});
    standings_[name].state = RaceStanding::State::Verifying;
  }
  return true;
}

bool ScoreClient::FetchBoard() {
  const Http top = Request("GET", "/v1/leaderboard?count=" + std::to_string(config_.boardCount), "");
  // Asked only once the list has come; otherwise the status stays 0 and the test below fails.
  const Http me = top.status == 200 ? Request("GET", "/v1/me", "") : Http{};
  if (top.status == 401 || me.status == 401) {
    std::lock_guard lock(mutex_);
    token_.clear();
    return false;
  }
  const json t = json::parse(top.body, nullptr, false), m = json::parse(me.body, nullptr, false);
  if (top.status != 200 || me.status != 200 || !t.is_object() || !t.contains("top") || !t["top"].is_array() ||
      !m.is_object())
    return false;
  // Filled apart and moved in whole at the end, so Board() never returns a half-read one and a
  // failed fetch keeps the old entries.
  OnlineBoard b;
  b.online = b.fetched = true;
  for (const json& e : t["top"]) {
    if (!e.is_object()) continue;
    ScoreEntry s;
    s.user = e.value("name", "");
    s.score = e.value("metres", int64_t{0});
    b.top.push_back(s);
  }
  if (m.contains("best") && m["best"].is_object()) {
    b.rank = m["best"].value("rank", int64_t{0});
    b.best = m["best"].value("metres", int64_t{0});
  }
  std::lock_guard lock(mutex_);
  board_ = std::move(b);
  return true;
}

bool ScoreClient::Step() {
  if (!EnsureRegistered()) return false;
  bool board = false;
  std::vector<std::string> names;
  {
    std::lock_guard lock(mutex_);
    // A copy, because the requests run without the mutex and Decided() erases from queue_ during
    // the loop.
    names = queue_;
    // Read before the sends: when it is false and a race is decided in this pass, boardWanted_
    // stays set and the next pass fetches the board.
    board = boardWanted_;
  }
  // The first failure ends the pass, so the other races wait out the back-off instead of each
  // running into its own timeout.
  for (const std::string& n : names)
    if (!SendOne(n)) return false;
  if (board) {
    if (!FetchBoard()) return false;
    std::lock_guard lock(mutex_);
    boardWanted_ = false;
  }
  return true;
}

// Runs on the worker after its loop has ended. Races with an id are left out, since the service
// already has them, and the first failure gives up; what is unsent stays in the folder for the
// next start.
void ScoreClient::Flush() {
  std::vector<std::string> unsent;
  {
    std::lock_guard lock(mutex_);
    // Out of reach at the last try: the queue waits for the next start.
    if (!reachable_ && tried_) return;
    for (const auto& n : queue_)
      if (!submitted_.count(n)) unsent.push_back(n);
  }
  for (const auto& n : unsent)
    if (!SendOne(n)) return;
  if (!unsent.empty()) Log::Info("scores: %zu races sent on the way out", unsent.size());
}

void ScoreClient::Loop() {
  double backoff = config_.minBackoff;
  for (;;) {
    bool ok = true;
    {
      std::unique_lock lock(mutex_);
      if (stop_) break;
    }
    if (!config_.url.empty()) ok = Step();
    bool waiting = false;
    {
      std::unique_lock lock(mutex_);
      reachable_ = ok;
      tried_ = tried_ || !config_.url.empty();
      board_.online = ok;
      waiting = !submitted_.empty() || boardWanted_;
    }
    // Asleep until there is something new; a race being verified is asked
    // after every half second, a failure waits out its back-off.
    const double wait = !ok ? backoff : waiting ? 0.5 : 3600.0;
    // Doubled after the wait was chosen: with the defaults, failures in a row wait 1, 2, 4 and so
    // on to 256, then 300 seconds. One good pass goes back to 1.
    backoff = ok ? config_.minBackoff : std::min(backoff * 2, config_.maxBackoff);
    std::unique_lock lock(mutex_);
    // The condition is tested before sleeping too, so a race queued since the pass ended is not
    // missed. After a failure only stop_ cuts the wait short; new races do not hurry a service
    // that is out of reach.
    wake_.wait_for(lock, std::chrono::duration<double>(wait), [&] {
      return stop_ || (ok && !waiting && (!queue_.empty() || boardWanted_));
    });
    if (stop_) break;
  }
  // Quitting: a race that ended just now is sent before the game goes, when
  // the service answered lately (each request within its timeout).
  finalPass_ = true;
  Flush();
}

}  // namespace dl
