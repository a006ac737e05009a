// A mouse area record as JSON, in the one shape `inspect --json` and the
// viewer's state share: its fields as numbers (flags too), the handler as
// {address, where} or null.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "host/module_records.h"

namespace gb::host {

// `handlerWhere` names the handler's address ("quandel.gau+0x1234"); unused
// when the record has no handler.
nlohmann::ordered_json mouseAreaJson(const MouseAreaInfo& area, const std::string& handlerWhere);

}  // namespace gb::host
