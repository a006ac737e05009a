/*
 * Turns one decoded mouse area into an ordered JSON object with its fields and kind name. A zero
 * handler becomes null; any other handler becomes an object pairing its address with the caller's
 * location text.
 */
#include "host/mouse_area_json.h"

#include <nlohmann/json.hpp>

namespace gb::host {

nlohmann::ordered_json mouseAreaJson(const MouseAreaInfo& a, const std::string& handlerWhere) {
  using nlohmann::ordered_json;
  return {{"kind", a.kind},
          {"kindName", mouseAreaKindName(a.kind)},
          {"x", a.x},
          {"y", a.y},
          {"width", a.width},
          {"height", a.height},
          {"cursor", a.cursor},
          {"helpId", a.helpId},
          {"flags", a.flags},
          {"eventId", a.eventId},
          {"handler", a.handler ? ordered_json{{"address", a.handler}, {"where", handlerWhere}} : ordered_json(nullptr)},
          {"userData", a.userData}};
}

}  // namespace gb::host
