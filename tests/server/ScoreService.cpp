/*
 * Drives the score service from outside: shell commands for the database and certificate, fork and
 * exec for the servers, psql and HTTPS to look at the results. The constructor brings up the
 * database before anything else, because its connection string goes to each server that Start
 * launches. StartFront and StartWorkers only build arguments; Start runs the process and returns
 * once its log shows that it is ready. Stop takes the same Process back and reaps it. Query reads
 * the tables directly, while Call goes through a front end as a client would.
 */
#include "ScoreService.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace dl::test {
namespace {

namespace fs = std::filesystem;

// Returns stdout only; a command that wants its errors in the result redirects them itself. The
// pipe is read to its end before pclose collects the exit status.
std::string Run(const std::string& cmd, int* rc = nullptr) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = ::pclose(p);
  if (rc) *rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Closes the quotes around an embedded quote and reopens them, so a'b becomes 'a'\''b' and reaches
// the command as one argument.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

bool WaitFor(const std::function<bool()>& done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // One last check, so a condition met during the final sleep still counts.
  return done();
}

ScoreService& ScoreService::Get() {
  static ScoreService service;
  return service;
}

ScoreService::ScoreService() {
  // The process id keeps test programs running side by side apart; a folder left under a reused id
  // is cleared first.
  dir_ = (fs::temp_directory_path() / ("dl_scores_" + std::to_string(getpid()))).string();
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  int rc = 0;
  conninfo_ = Trim(Run(Quote(std::string(DL_TEST_SOURCE_DIR) + "/scripts/pgcluster") + " start " + Quote(dir_ + "/pg"), &rc));
  if (rc != 0) throw std::runtime_error("the test database did not start: " + conninfo_);
  cert_ = dir_ + "/cert.pem";
  key_ = dir_ + "/key.pem";
  Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 "
      "-keyout " + Quote(key_) + " -out " + Quote(cert_) + " 2>/dev/null", &rc);
  if (rc != 0) throw std::runtime_error("openssl could not make the test certificate");
}

ScoreService::~ScoreService() {
  Run(Quote(std::string(DL_TEST_SOURCE_DIR) + "/scripts/pgcluster") + " stop " + Quote(dir_ + "/pg"));
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

ScoreService::Process ScoreService::Start(const std::vector<std::string>& args, bool front) {
  Process p;
  // A log of its own for each start, so an earlier server's ready line is never taken for this
  // one's.
  p.log = dir_ + "/server-" + std::to_string(started_++) + ".log";
  std::vector<std::string> all = {DL_SERVER_EXE, "--db", conninfo_, "--scratch", dir_ + "/scratch"};
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  all.insert(all.end(), {"--memory-mb", "0"});  // a sanitizer's shadow memory is larger than any limit
#endif
  all.insert(all.end(), args.begin(), args.end());
  p.pid = fork();
  if (p.pid == 0) {
    const int fd = open(p.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // _exit skips the static destructors copied by fork; ~ScoreService would otherwise stop the
    // parent's database and delete its folder.
    _exit(127);
  }
  const bool up = WaitFor([&] {
    const std::string out = ReadAll(p.log);
    const size_t at = out.find(front ? "listening on https://127.0.0.1:" : "workers verifying");
    if (at == std::string::npos) return false;
    // The default --listen asks for port 0, so the port really bound is known only from this log
    // line.
    if (front) p.port = std::atoi(out.c_str() + at + std::string("listening on https://127.0.0.1:").size());
    return true;
  }, 20);
  if (!up) {
    const std::string out = ReadAll(p.log);
    // The caller never receives this Process, so it is killed and reaped here.
    Stop(p, SIGKILL);
    throw std::runtime_error("driftline-server did not start: " + out);
  }
  return p;
}

ScoreService::Process ScoreService::StartFront(const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"--listen", "127.0.0.1:0", "--cert", cert_, "--key", key_, "--threads", "8"};
  args.insert(args.end(), extra.begin(), extra.end());
  return Start(args, true);
}

ScoreService::Process ScoreService::StartWorkers(int count, const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"--workers", std::to_string(count)};
  args.insert(args.end(), extra.begin(), extra.end());
  return Start(args, false);
}

void ScoreService::Stop(Process& p, int signal) {
  // Makes a second Stop, or one on a Process never started, do nothing; kill with pid 0 would
  // signal the test's own process group.
  if (p.pid <= 0) return;
  kill(p.pid, signal);
  int status = 0;
  waitpid(p.pid, &status, 0);
  p.pid = 0;
}

void ScoreService::Clear() { Query("TRUNCATE best, submissions, registrations, installs"); }

std::string ScoreService::Query(const std::string& sql) const {
  return Trim(Run("psql -X -q -tA " + Quote(conninfo_) + " -c " + Quote(sql) + " 2>&1"));
}

void ScoreService::RestartDatabase() {
  Run(Quote(std::string(DL_TEST_SOURCE_DIR) + "/scripts/pgcluster") + " restart " + Quote(dir_ + "/pg"));
}

Reply ScoreService::Call(int port, const std::string& method, const std::string& path, const std::string& token,
                         const std::string& body) const {
  httplib::SSLClient client("127.0.0.1", port);
  client.set_ca_cert_path(cert_.c_str());
  client.enable_server_certificate_verification(true);
  client.set_connection_timeout(5, 0);
  client.set_read_timeout(10, 0);
  httplib::Headers headers;
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  httplib::Result r = method == "GET" ? client.Get(path.c_str(), headers)
                                      : client.Post(path.c_str(), headers, body, "application/json");
  Reply reply;
  // No answer at all leaves status 0 and a null body.
  if (!r) return reply;
  reply.status = r->status;
  // With exceptions off, a body that isn't JSON becomes a discarded value.
  reply.body = nlohmann::json::parse(r->body, nullptr, false);
  return reply;
}

std::string ScoreService::Register(int port, const std::string& name) const {
  const Reply r = Call(port, "POST", "/v1/installs", "", nlohmann::json{{"name", name}}.dump());
  if (r.status != 201) return "";
  return r.body.value("token", "");
}

const std::vector<std::string>& ScoreService::Replays() {
  if (!replays_.empty()) return replays_;
  const std::string data = dir_ + "/autoplay";
  Run(Quote(DL_DRIFTLINE_EXE) + " --headless --autoplay --runs 3 --data-dir " + Quote(data) +
      " >/dev/null 2>&1");
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(data + "/replays")) files.push_back(e.path().string());
  // Directory order is unspecified; sorting keeps each index on the same replay.
  std::sort(files.begin(), files.end());
  for (const auto& f : files) replays_.push_back(ReadAll(f));
  return replays_;
}

}  // namespace dl::test
