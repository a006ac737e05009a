// What every request goes through before and after its route: the guard,
// Range ignored, and errors and exceptions turned into JSON answers
// {"status", "error"} with one line saying why.
#pragma once

#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "view/request_guard.h"

namespace gb::view {

// Guards every request, and turns errors and exceptions into JSON answers.
void installGuards(httplib::Server& server, const RequestGuard& guard);

void sendJson(httplib::Response& response, const nlohmann::json& body, int status = 200);
void sendError(httplib::Response& response, int status, const std::string& message);

}  // namespace gb::view
