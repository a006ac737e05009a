#include "view/view_api.h"

#include <exception>

#include "embedded/view_page.h"
#include "record_layout.h"
#include "render/compose.h"
#include "view/api_guards.h"
#include "view/api_requests.h"
#include "view/frame_image.h"
#include "view/request_body.h"
#include "view/state_json.h"

namespace gb::view {

using nlohmann::json;

namespace {

constexpr const char* kPagePolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
    "frame-ancestors 'none'; base-uri 'none'; form-action 'none'";

void sendOk(httplib::Response& response) { sendJson(response, {{"ok", true}}); }

void sendAsset(httplib::Response& response, std::string_view content, std::string_view type) {
  response.set_header("Content-Security-Policy", kPagePolicy);
  response.set_content(std::string(content), std::string(type));
}

// A request's JSON fields, or the 400 already sent.
template <class T>
bool take(Result<T> result, T& out, httplib::Response& response) {
  if (!result) {
    sendError(response, 400, result.error().message);
    return false;
  }
  out = std::move(*result);
  return true;
}

panel::MouseLayout layoutOf(const SessionSnapshot& s) {
  panel::MouseLayout layout;
  if (s.parent) layout.parent = *s.parent;
  for (const AreaView& a : s.areas) layout.children.push_back({a.index, a.record, a.box});
  return layout;
}

std::string frameKey(const SessionSnapshot& s, bool overflow) {
  return std::to_string(s.loadCount) + "-" + std::to_string(s.frameCount) + (overflow ? "o" : "c");
}

}  // namespace

void installRoutes(httplib::Server& server, LiveSession& session) {
  for (const support::EmbeddedFile& file : kViewPage) {
    const std::string path = file.name == "index.html" ? "/" : "/" + std::string(file.name);
    server.Get(path, [&file](const httplib::Request&, httplib::Response& response) {
      sendAsset(response, file.bytes, file.contentType);
    });
  }
  server.Get("/api/constants", [](const httplib::Request& request, httplib::Response& response) {
    if (Status query = checkQuery(request, {}); !query) return sendError(response, 400, query.error().message);
    sendJson(response, constantsJson());
  });

  server.Get("/api/state", [&session](const httplib::Request& request, httplib::Response& response) {
    StateQuery query;
    if (!take(readStateQuery(request), query, response)) return;
    SessionSnapshot snapshot = session.snapshot(query.since);
    json body = snapshotJson(snapshot);
    const std::string key = frameKey(snapshot, query.overflow);
    body["frameKey"] = key;
    if (snapshot.frame.width > 0) {
      const render::CompositionGeometry geometry =
          render::compositionGeometry(snapshot.frame, {.overflow = query.overflow});
      json& frame = body["frame"];
      frame["originX"] = geometry.originX;
      frame["originY"] = geometry.originY;
      frame["imageWidth"] = geometry.width;
      frame["imageHeight"] = geometry.height;
      // The picture itself only when the page does not have it yet.
      if (query.have != key) {
        Result<FrameImage> image = frameImage(snapshot.frame, {.overflow = query.overflow});
        if (!image) return sendError(response, 500, image.error().message);
        frame["image"] = "data:image/png;base64," + base64(image->png);
      }
    }
    response.set_header("Cache-Control", "no-store");
    sendJson(response, body);
  });

  server.Get("/api/frame.png", [&session](const httplib::Request& request, httplib::Response& response) {
    FrameQuery query;
    if (!take(readFrameQuery(request), query, response)) return;
    SessionSnapshot snapshot = session.snapshot(UINT64_MAX, 0);
    if (!snapshot.error.empty() && snapshot.frame.width == 0) return sendError(response, 409, snapshot.error);
    const panel::MouseLayout layout = layoutOf(snapshot);
    Result<FrameImage> image = frameImage(
        snapshot.frame, {.overflow = query.overflow, .scale = query.scale, .areas = query.areas ? &layout : nullptr});
    if (!image) return sendError(response, 409, image.error().message);
    response.set_header("Cache-Control", "no-store");
    response.set_content(std::move(image->png), "image/png");
  });

  auto sendClick = [](Result<ClickReport> report, httplib::Response& response) {
    if (!report) return sendError(response, 409, report.error().message);
    sendJson(response, clickJson(*report));
  };

  server.Post("/api/click", [&session, sendClick](const httplib::Request& request, httplib::Response& response) {
    ClickRequest click;
    if (!take(readClick(request), click, response)) return;
    sendClick(session.click(click.x, click.y), response);
  });

  server.Post("/api/click-area", [&session, sendClick](const httplib::Request& request, httplib::Response& response) {
    AreaRequest area;
    if (!take(readArea(request), area, response)) return;
    sendClick(session.clickArea(area.index), response);
  });

  server.Post("/api/variable", [&session](const httplib::Request& request, httplib::Response& response) {
    VariableRequest variable;
    if (!take(readVariable(request), variable, response)) return;
    if (Status known = session.checkVariable(variable.token, variable.value); !known)
      return sendError(response, 400, known.error().message);
    if (Status set = session.setVariable(variable.token, variable.value); !set)
      return sendError(response, 409, set.error().message);
    sendOk(response);
  });

  server.Post("/api/model", [&session](const httplib::Request& request, httplib::Response& response) {
    ModelRequest model;
    if (!take(readModel(request), model, response)) return;
    if (model.rate)
      if (Status set = session.setRate(*model.rate); !set) return sendError(response, 409, set.error().message);
    if (model.target)
      if (Status set = session.setTarget(*model.target); !set) return sendError(response, 409, set.error().message);
    sendOk(response);
  });

  server.Post("/api/run", [&session](const httplib::Request& request, httplib::Response& response) {
    RunRequest run;
    if (!take(readRun(request), run, response)) return;
    session.setRunning(run.running);
    sendOk(response);
  });

  server.Post("/api/step", [&session](const httplib::Request& request, httplib::Response& response) {
    if (Status body = readNoFields(request); !body) return sendError(response, 400, body.error().message);
    if (Status stepped = session.step(); !stepped) return sendError(response, 409, stepped.error().message);
    sendOk(response);
  });

  server.Post("/api/recording", [&session](const httplib::Request& request, httplib::Response& response) {
    json body;
    bool on = false;
    if (!take(parseObject(request.body, {"on"}), body, response)) return;
    if (!take(booleanField(body, "on"), on, response)) return;
    if (Status done = on ? session.startRecording() : session.stopRecording(); !done)
      return sendError(response, 409, done.error().message);
    sendJson(response, {{"ok", true}, {"recording", on}});
  });

  server.Get("/api/recording", [&session](const httplib::Request& request, httplib::Response& response) {
    if (Status query = checkQuery(request, {}); !query) return sendError(response, 400, query.error().message);
    Result<std::string> script = session.recordedScript();
    if (!script) return sendError(response, 409, script.error().message);
    response.set_header("Cache-Control", "no-store");
    response.set_header("Content-Disposition", "attachment; filename=\"recording.txt\"");
    response.set_content(std::move(*script), "text/plain; charset=utf-8");
  });

  server.Post("/api/reset", [&session](const httplib::Request& request, httplib::Response& response) {
    if (Status body = readNoFields(request); !body) return sendError(response, 400, body.error().message);
    session.reset();
    sendOk(response);
  });
}

}  // namespace gb::view
