/*
 * Answers HTTP requests with JSON by turning them into Store calls. Mount registers the routes,
 * and apart from registration each route first calls Caller, which resolves the bearer token to an
 * install or sends the 401 itself, so on an empty result the handler must return at once. A
 * submitted replay then has to pass CheckReplay before Store::Submit sees it. Exceptions from the
 * Store are left to one shared handler, which tells an unreachable database from other failures.
 * The routes capture the Api and use its Store by reference, so both must outlive the server.
 */
#include "server/Api.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

#include "server/Tokens.h"

namespace dl::server {
namespace {

using nlohmann::json;

void Send(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

// Returns void like the handlers, so that they can answer and leave in one statement, "return
// Error(...)".
void Error(httplib::Response& res, int status, const std::string& field, const std::string& error) {
  Send(res, status, {{"error", error}, {"field", field}});
}

// The install a request speaks for; answers 401 itself when there is none.
std::optional<Install> Caller(Store& store, const httplib::Request& req, httplib::Response& res) {
  const std::string auth = req.get_header_value("Authorization");
  const std::string prefix = "Bearer ";
  // The size test refuses a bare "Bearer " with nothing after it, which would otherwise be hashed
  // and looked up as an empty token.
  if (auth.rfind(prefix, 0) != 0 || auth.size() == prefix.size()) {
    Error(res, 401, "Authorization", "a token is needed: \"Authorization: Bearer <token>\"");
    return std::nullopt;
  }
  // The database holds token hashes, so the lookup must hash exactly as the registration route
  // does.
  auto install = store.FindByToken(Sha256Hex(auth.substr(prefix.size())));
  if (!install) {
    Error(res, 401, "Authorization", "the token is not known");
    return std::nullopt;
  }
  if (install->revoked) {
    Error(res, 401, "Authorization", "the token has been revoked");
    return std::nullopt;
  }
  return install;
}

// The rank is that of the install's best race, not of this one: a verified 900 m race of an
// install whose best is 1500 m carries the rank of the 1500 m. It stays null while the race is
// pending or when it was rejected.
json SubmissionJson(const Submission& s, Store& store) {
  json j = {{"id", s.id}, {"status", s.status}, {"reason", s.reason}, {"metres", s.metres}, {"rank", nullptr}};
  if (s.status == "verified")
    if (auto best = store.BestOf(s.install)) j["rank"] = best->rank;
  return j;
}

// A name a board can show: printable, not empty, within the length.
bool NameOk(const std::string& name, size_t max) {
  // The length is in bytes, so a letter that takes two bytes in UTF-8 counts twice.
  if (name.empty() || name.size() > max) return false;
  // Without the cast, bytes from 0x80 up would be negative where char is signed, compare below
  // 0x20 and rule out names with non-ASCII letters.
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return json::accept(json(name).dump());
}

}  // namespace

Api::Api(Store& store, GameBuild build, ApiLimits limits) : store_(store), build_(std::move(build)), limits_(limits) {}

void Api::Mount(httplib::Server& server) {
  server.set_payload_max_length(limits_.maxReplayBytes);
  // The first matching clause wins, so StoreDown stands before the general std::exception and
  // keeps its 503.
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
    try {
      std::rethrow_exception(ep);
    } catch (const StoreDown& e) {
      res.set_header("Retry-After", "2");
      Error(res, 503, "", std::string("the score store is unavailable, try again: ") + e.what());
    } catch (const std::exception& e) {
      Error(res, 500, "", std::string("internal error: ") + e.what());
    } catch (...) {
      Error(res, 500, "", "internal error");
    }
  });
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // httplib calls this handler for error statuses set by the routes too; a body already written
    // by Error must stay as it is.
    if (!res.body.empty()) return;
    if (res.status == 413) Error(res, 413, "body", "the request is larger than the service takes");
    else if (res.status == 404) Error(res, 404, "path", "no such route");
    else Error(res, res.status, "", "the request was refused");
  });

  server.Post("/v1/installs", [this](const httplib::Request& req, httplib::Response& res) {
    // With exceptions off, bad JSON parses to a discarded value, which is not an object, so it
    // gets the same 400 as an array would. The test must come before value(), which throws on
    // anything but an object.
    const json body = json::parse(req.body, nullptr, false);
    if (!body.is_object()) return Error(res, 400, "body", "is not a JSON object");
    const json& name = body.value("name", json());
    if (!name.is_string() || !NameOk(name.get<std::string>(), limits_.maxNameBytes))
      return Error(res, 400, "name", "needs 1 to " + std::to_string(limits_.maxNameBytes) + " printable bytes");
    // The plain token leaves in this one answer and the Store gets its hash, so it cannot be read
    // back later.
    const std::string token = NewToken();
    auto made = store_.Register(req.remote_addr, name.get<std::string>(), Sha256Hex(token),
                                limits_.registrationsPerAddress, limits_.registrationWindowSeconds);
    if (!made) {
      // After a full window the registrations counted now have all aged out, so this is the
      // longest they can hold the address back.
      res.set_header("Retry-After", std::to_string(limits_.registrationWindowSeconds));
      return Error(res, 429, "address", "too many registrations from this address; try again later");
    }
    Send(res, 201, {{"id", made->id}, {"token", token}});
  });

  server.Post("/v1/installs/revoke", [this](const httplib::Request& req, httplib::Response& res) {
    auto me = Caller(store_, req, res);
    if (!me) return;
    // From here on Caller answers this token with 401, so a repeated revoke gets that instead of a
    // 200.
    store_.Revoke(me->id);
    Send(res, 200, {{"id", me->id}, {"revoked", true}});
  });

  server.Post("/v1/submissions", [this](const httplib::Request& req, httplib::Response& res) {
    auto me = Caller(store_, req, res);
    if (!me) return;
    ReplayHeader header;
    std::string field, error;
    // A file that cannot be read as a replay is a 400; a readable one of another build or against
    // the rules is a 422. Each of these returns before anything is stored.
    switch (CheckReplay(req.body, build_, header, field, error)) {
      case HeaderCheck::Ok: break;
      case HeaderCheck::Malformed: return Error(res, 400, field, error);
      case HeaderCheck::OtherVersion: return Error(res, 422, field, "another version: " + error);
      case HeaderCheck::AgainstRules: return Error(res, 422, field, error);
    }
    Submission s;
    // The digest identifies the race, so sending it again after a lost answer finds the first
    // submission and its current status. The metres passed here are the replay's own claim until a
    // worker decides.
    switch (store_.Submit(me->id, header.digest, req.body, header.metres, s)) {
      case SubmitOutcome::Created: return Send(res, 202, SubmissionJson(s, store_));
      case SubmitOutcome::Duplicate: return Send(res, 200, SubmissionJson(s, store_));
      case SubmitOutcome::OtherOwner:
        return Error(res, 409, "replay", "this race was submitted by another install");
    }
  });

  // At most 18 digits fit in a long long, so stoll cannot overflow; a longer id does not match and
  // ends as "no such route".
  server.Get(R"(/v1/submissions/(\d{1,18}))", [this](const httplib::Request& req, httplib::Response& res) {
    auto me = Caller(store_, req, res);
    if (!me) return;
    auto s = store_.Find(std::stoll(req.matches[1].str()));
    // An id that does not exist and one that belongs to another install get the same answer.
    if (!s || s->install != me->id) return Error(res, 404, "id", "no submission of this install has this id");
    Send(res, 200, SubmissionJson(*s, store_));
  });

  server.Get("/v1/leaderboard", [this](const httplib::Request& req, httplib::Response& res) {
    if (!Caller(store_, req, res)) return;
    int count = 10;
    if (req.has_param("count")) {
      const std::string c = req.get_param_value("count");
      // The order matters: digits and length are checked before stoi, which then sees at most 9999
      // and cannot throw. With the default limits "100" and "007" pass, while "0", "101" and an
      // empty value are refused.
      if (c.empty() || c.size() > 4 || c.find_first_not_of("0123456789") != std::string::npos ||
          std::stoi(c) < 1 || std::stoi(c) > limits_.maxBoard)
        return Error(res, 400, "count", "is a whole number from 1 to " + std::to_string(limits_.maxBoard));
      count = std::stoi(c);
    }
    json top = json::array();
    for (const BoardEntry& e : store_.Top(count)) top.push_back({{"rank", e.rank}, {"name", e.name}, {"metres", e.metres}});
    Send(res, 200, {{"top", top}});
  });

  server.Get("/v1/me", [this](const httplib::Request& req, httplib::Response& res) {
    auto me = Caller(store_, req, res);
    if (!me) return;
    // Best stays null until a race of this install has been verified.
    json out = {{"id", me->id}, {"name", me->name}, {"best", nullptr}};
    if (auto best = store_.BestOf(me->id)) out["best"] = {{"rank", best->rank}, {"metres", best->metres}};
    Send(res, 200, out);
  });
}

}  // namespace dl::server
