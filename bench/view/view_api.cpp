/*
 * Wires the HTTP server to the live session. installRoutes registers each embedded page file as a
 * GET that sends a content security policy. For each API route it registers a handler that parses
 * the request with the route's reader, answers 400 when that fails, and otherwise calls the answer
 * overload chosen by the route's type. Failures the session's state causes are answered with 409,
 * and values the session refuses with 400. The state route sends the frame's geometry on each call
 * but the PNG only when the page's frameKey differs.
 */
#include "view/view_api.h"

#include "render/compose.h"
#include "view/api_guards.h"
#include "view/frame_image.h"
#include "view/state_json.h"
#include "view/view_routes.h"

namespace gb::view {

using nlohmann::json;

namespace {

// Only same-origin scripts, styles and fetches are allowed, plus images from the viewer or data:
// URLs. The state answer sends the frame as a data: PNG. Framing, base URLs and form posts are all
// denied.
constexpr const char* kPagePolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
    "frame-ancestors 'none'; base-uri 'none'; form-action 'none'";

void sendOk(httplib::Response& response) { sendJson(response, {{"ok", true}}); }

void sendStatus(const Status& done, httplib::Response& response) {
  if (!done) return sendError(response, 409, done.error().message);
  sendOk(response);
}

// A refused action is the request's fault; any other failure the session's state.
void sendAction(const ActionStatus& done, httplib::Response& response) {
  // A refused value gives 400; any other failure gives 409 with the session's message.
  if (!done) return sendError(response, done.refused ? 400 : 409, done.status.error().message);
  sendOk(response);
}

void sendClick(Result<ClickReport> report, httplib::Response& response) {
  if (!report) return sendError(response, 409, report.error().message);
  sendJson(response, clickJson(*report));
}

// Rebuilds a mouse layout from the snapshot's areas so frameImage can draw them without asking the
// session again.
host::MouseLayout layoutOf(const SessionSnapshot& s) {
  host::MouseLayout layout;
  if (s.parent) layout.parent = *s.parent;
  for (const AreaView& a : s.areas) layout.children.push_back({a.index, a.record, a.box});
  return layout;
}

// The key changes on a reload or a new picture, and differs between the overflow and clipped
// views. Example: load 2, frame 40, overflow gives "2-40o".
std::string frameKey(const SessionSnapshot& s, bool overflow) {
  return std::to_string(s.loadCount) + "-" + std::to_string(s.frameCount) + (overflow ? "o" : "c");
}

// One handler per route of view/view_routes.h, chosen by the route's type;
// each gets the request its route's reader made.

void answer(ConstantsRoute, LiveSession&, Ok, httplib::Response& response) { sendJson(response, constantsJson()); }

void answer(StateRoute, LiveSession& session, const StateQuery& query, httplib::Response& response) {
  SessionSnapshot snapshot = session.snapshot(query.since);
  json body = snapshotJson(snapshot);
  const std::string key = frameKey(snapshot, query.overflow);
  body["frameKey"] = key;
  // Width 0 means there is no picture yet: geometry and image are left out, and "frame" keeps only
  // width, height and elements.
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
      // A failed encode here answers 500, while the frame route answers 409 for the same failure.
      if (!image) return sendError(response, 500, image.error().message);
      frame["image"] = "data:image/png;base64," + base64(image->png);
    }
  }
  response.set_header("Cache-Control", "no-store");
  sendJson(response, body);
}

void answer(FrameRoute, LiveSession& session, const FrameQuery& query, httplib::Response& response) {
  // A limit of 0 makes the log return nothing at once; only the picture and areas are wanted.
  SessionSnapshot snapshot = session.snapshot(UINT64_MAX, 0);
  // A fault with a picture already drawn still serves the last picture; 409 only when there is
  // none.
  if (!snapshot.error.empty() && snapshot.frame.width == 0) return sendError(response, 409, snapshot.error);
  const host::MouseLayout layout = layoutOf(snapshot);
  Result<FrameImage> image = frameImage(
      snapshot.frame, {.overflow = query.overflow, .scale = query.scale, .areas = query.areas ? &layout : nullptr});
  if (!image) return sendError(response, 409, image.error().message);
  response.set_header("Cache-Control", "no-store");
  response.set_content(std::move(image->png), "image/png");
}

void answer(ClickRoute, LiveSession& session, const ClickRequest& click, httplib::Response& response) {
  sendClick(session.click(click.x, click.y), response);
}

void answer(ClickAreaRoute, LiveSession& session, const AreaRequest& area, httplib::Response& response) {
  sendClick(session.clickArea(area.index), response);
}

void answer(VariableRoute, LiveSession& session, const VariableRequest& variable, httplib::Response& response) {
  sendAction(session.setVariable(variable.token, variable.value), response);
}

void answer(ModelRoute, LiveSession& session, const ModelRequest& model, httplib::Response& response) {
  // The rate is set before the target. A refused rate stops before the target is tried, and a
  // refused target leaves an accepted rate in place.
  if (model.rate)
    if (ActionStatus set = session.setRate(model.token, *model.rate); !set) return sendAction(set, response);
  if (model.target)
    if (ActionStatus set = session.setTarget(model.token, *model.target); !set) return sendAction(set, response);
  sendOk(response);
}

void answer(RunRoute, LiveSession& session, const RunRequest& run, httplib::Response& response) {
  session.setRunning(run.running);
  sendOk(response);
}

void answer(StepRoute, LiveSession& session, Ok, httplib::Response& response) { sendStatus(session.step(), response); }

void answer(ResetRoute, LiveSession& session, Ok, httplib::Response& response) {
  session.reset();
  sendOk(response);
}

void answer(RecordingRoute, LiveSession& session, const RecordingRequest& recording, httplib::Response& response) {
  if (Status done = recording.on ? session.startRecording() : session.stopRecording(); !done)
    return sendError(response, 409, done.error().message);
  sendJson(response, {{"ok", true}, {"recording", recording.on}});
}

void answer(CheckRoute, LiveSession& session, const CheckRequest& check, httplib::Response& response) {
  sendStatus(check.frame ? session.checkFrame() : session.checkVariables(), response);
}

void answer(RecordedScriptRoute, LiveSession& session, Ok, httplib::Response& response) {
  Result<std::string> script = session.recordedScript();
  if (!script) return sendError(response, 409, script.error().message);
  response.set_header("Cache-Control", "no-store");
  // Content-Disposition makes the browser download the script as recording.txt rather than show
  // it.
  response.set_header("Content-Disposition", "attachment; filename=\"recording.txt\"");
  response.set_content(std::move(*script), "text/plain; charset=utf-8");
}

}  // namespace

void installRoutes(httplib::Server& server, LiveSession& session) {
  for (const support::EmbeddedFile& file : kViewPage) {
    // The handler holds a reference into kViewPage, which must outlive the server.
    server.Get(pageRoutePath(file), [&file](const httplib::Request&, httplib::Response& response) {
      response.set_header("Content-Security-Policy", kPagePolicy);
      response.set_content(std::string(file.bytes), std::string(file.contentType));
    });
  }
  forEachApiRoute([&]<class Route>(Route route) {
    // The route is copied into the handler, but the session is held by reference and must outlive
    // the server.
    auto handler = [&session, route](const httplib::Request& request, httplib::Response& response) {
      auto read = Route::read(request);
      if (!read) return sendError(response, 400, read.error().message);
      answer(route, session, *read, response);
    };
    // if constexpr picks Get or Post at compile time from the route's declared method.
    if constexpr (Route::method == Method::Get)
      server.Get(std::string(Route::path), handler);
    else
      server.Post(std::string(Route::path), handler);
  });
}

}  // namespace gb::view
