#include "view/api_guards.h"

#include <exception>
#include <optional>

namespace gb::view {

using nlohmann::json;

namespace {

const char* statusText(int status) {
  switch (status) {
    case 400: return "bad request";
    case 404: return "no such page";
    case 405: return "method not allowed";
    case 411: return "the request needs a Content-Length";
    case 408: return "the request took too long to arrive";
    case 413: return "the request is too large";
    case 414: return "the request's address is too long";
    case 415: return "unsupported body type";
    case 416: return "unsatisfiable range";
    default: return status >= 500 ? "internal error" : "the request was refused";
  }
}

}  // namespace

void sendJson(httplib::Response& response, const json& body, int status) {
  response.status = status;
  // Replacement characters keep the answer valid whatever a module names.
  response.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void sendError(httplib::Response& response, int status, const std::string& message) {
  sendJson(response, {{"status", status}, {"error", message}}, status);
}

void installGuards(httplib::Server& server, const RequestGuard& guard) {
  server.set_pre_routing_handler([&guard](const httplib::Request& request, httplib::Response& response) {
    // Range is ignored everywhere: the answers are small, a partial answer to
    // an action would hide its result, and many ranges would multiply the
    // answer. The library parsed them into the request it owns (not const
    // there); emptied, it sends every answer whole.
    const_cast<httplib::Request&>(request).ranges.clear();
    std::optional<Refusal> refusal = guard.check(request);
    if (!refusal) return httplib::Server::HandlerResponse::Unhandled;
    sendError(response, refusal->status, refusal->message);
    if (!refusal->allow.empty()) response.set_header("Allow", refusal->allow);
    // A refused body is never read; the connection cannot carry another request.
    response.set_header("Connection", "close");
    return httplib::Server::HandlerResponse::Handled;
  });
  server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& request, httplib::Response& response) {
    // A Range the library cannot parse is answered 416 before any route or
    // guard runs, and the ranges it did read would cut this answer too.
    const_cast<httplib::Request&>(request).ranges.clear();
    // Errors the library finds itself (a request it cannot parse, a body over
    // the limit) come without a body; ours already carry one.
    if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    sendError(response, response.status, statusText(response.status));
    return httplib::Server::HandlerResponse::Handled;
  }));
  server.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr error) {
    std::string what = "unknown exception";
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    sendError(response, 500, "internal error: " + what);
  });
}

}  // namespace gb::view
