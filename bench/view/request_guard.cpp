#include "view/request_guard.h"

#include <string_view>

#include "view/view_routes.h"

namespace gb::view {

namespace {

// The methods a path takes, from the route list; neither for an unknown path.
struct PathMethods {
  bool get = false;  // GET and HEAD
  bool post = false;
};

PathMethods methodsOf(std::string_view path) {
  PathMethods methods;
  for (const support::EmbeddedFile& file : kViewPage)
    if (pageRoutePath(file) == path) methods.get = true;
  forEachApiRoute([&]<class Route>(Route) {
    if (Route::path != path) return;
    (Route::method == Method::Get ? methods.get : methods.post) = true;
  });
  return methods;
}

// "application/json" or "application/json; charset=utf-8".
bool isJson(const std::string& contentType) {
  std::string_view type(contentType);
  type = type.substr(0, type.find(';'));
  while (!type.empty() && type.back() == ' ') type.remove_suffix(1);
  return type == "application/json";
}

// Header values are echoed in messages; keep them short and printable.
std::string quoted(const std::string& value) {
  std::string out = "'";
  for (char c : value.substr(0, 80)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
  if (value.size() > 80) out += "...";
  return out + "'";
}

}  // namespace

RequestGuard::RequestGuard(std::string address, int port)
    : host_(address + ":" + std::to_string(port)), origin_("http://" + host_) {}

std::optional<Refusal> RequestGuard::check(const httplib::Request& request) const {
  const size_t hosts = request.get_header_value_count("Host");
  if (hosts == 0) return Refusal{400, "the request has no Host header; this viewer answers requests for " + host_};
  if (hosts > 1) return Refusal{400, "the request has more than one Host header"};
  const std::string host = request.get_header_value("Host");
  if (host != host_)
    return Refusal{403, "Host " + quoted(host) + " is not this viewer's address; open http://" + host_ + "/"};
  if (request.get_header_value_count("Origin") > 0 && request.get_header_value("Origin") != origin_)
    return Refusal{403, "requests from " + quoted(request.get_header_value("Origin")) +
                            " are refused; only pages served by this viewer (" + origin_ + ") may use it"};

  const PathMethods route = methodsOf(request.path);
  if (!route.get && !route.post) return Refusal{404, "no such page: " + quoted(request.path)};
  const bool get = request.method == "GET" || request.method == "HEAD";
  const bool post = request.method == "POST";
  if (!(route.get && get) && !(route.post && post)) {
    const std::string use = route.get && route.post ? "GET or POST" : route.post ? "POST" : "GET";
    return Refusal{405, request.method + " is not allowed on " + request.path + "; use " + use,
                   route.get && route.post ? "GET, HEAD, POST" : route.post ? "POST" : "GET, HEAD"};
  }

  if (request.has_header("Content-Length")) {
    const std::string length = request.get_header_value("Content-Length");
    // The library reads the body by the first; a body framed two ways is
    // refused, and its connection ends with the answer.
    for (size_t i = 1; i < request.get_header_value_count("Content-Length"); ++i)
      if (request.get_header_value("Content-Length", i) != length)
        return Refusal{400, "the request has two different Content-Length headers"};
    if (length.empty() || length.size() > 12 || length.find_first_not_of("0123456789") != std::string::npos)
      return Refusal{400, "Content-Length " + quoted(length) + " is not a number"};
    if (std::stoull(length) > kMaxBodyBytes)
      return Refusal{413, "the body is " + length + " bytes; requests here take at most " +
                              std::to_string(kMaxBodyBytes)};
  }
  // A framed body (chunked) has no length to check before it is read, and the
  // library would read it whole: only bodies with a Content-Length are taken.
  if (get && request.has_header("Transfer-Encoding"))
    return Refusal{400, "a GET request carries no body"};
  if (request.has_header("Transfer-Encoding"))
    return Refusal{411, "bodies sent with Transfer-Encoding are refused; send the body with a Content-Length (at most " +
                            std::to_string(kMaxBodyBytes) + " bytes)"};
  if (post && !isJson(request.get_header_value("Content-Type")))
    return Refusal{415, "POST bodies must be JSON (Content-Type: application/json), not " +
                            quoted(request.get_header_value("Content-Type"))};
  return std::nullopt;
}

}  // namespace gb::view
