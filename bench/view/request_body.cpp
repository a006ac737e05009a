/*
 * Checks what the viewer's HTTP requests carry. parseObject parses a JSON body and refuses any
 * field the request does not take, and each field reader then fetches one value, checking its type
 * and its inclusive range; checkQuery and integerParameter do the same for the query string. Each
 * failure is returned as an Error naming the field, not thrown.
 */
#include "view/request_body.h"

#include <charconv>
#include <cmath>

#include "support/number_text.h"

namespace gb::view {

using nlohmann::json;

// An empty body counts as {}, and with exceptions off, malformed text comes back as a discarded
// value. With fields x and y, a body of {"z":1} gives: unknown field 'z' (this request takes x,
// y).
Result<json> parseObject(const std::string& body, std::initializer_list<const char*> fields) {
  json value = json::parse(body.empty() ? std::string("{}") : body, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return Error{"the body is not valid JSON"};
  if (!value.is_object()) return Error{"the body must be a JSON object"};
  for (const auto& [key, item] : value.items()) {
    bool known = false;
    for (const char* field : fields) known = known || key == field;
    if (!known) {
      std::string list;
      for (const char* field : fields) list += (list.empty() ? "" : ", ") + std::string(field);
      return Error{"unknown field '" + key.substr(0, 40) + "'" +
                   (list.empty() ? std::string(" (this request takes none)") : " (this request takes " + list + ")")};
    }
  }
  return value;
}

Result<double> numberField(const json& object, const char* name, double min, double max) {
  auto it = object.find(name);
  if (it == object.end()) return Error{std::string("field '") + name + "' is missing"};
  if (!it->is_number()) return Error{std::string("field '") + name + "' must be a number"};
  const double value = it->get<double>();
  // The bounds are inclusive: with min 0 and max 16382, 16382 passes and 16382.5 fails.
  if (!std::isfinite(value) || value < min || value > max)
    return Error{std::string("field '") + name + "' must lie from " + formatNumber(min) + " to " +
                 formatNumber(max)};
  return value;
}

Result<std::optional<double>> optionalNumberField(const json& object, const char* name, double min, double max) {
  // An absent field gives an empty optional, while a present null, text or out-of-range value
  // gives numberField's error.
  if (!object.contains(name)) return std::optional<double>();
  Result<double> value = numberField(object, name, min, max);
  if (!value) return value.error();
  return std::optional<double>(*value);
}

Result<int64_t> integerField(const json& object, const char* name, int64_t min, int64_t max) {
  auto it = object.find(name);
  if (it == object.end()) return Error{std::string("field '") + name + "' is missing"};
  // A number written with a fraction or an exponent, even 2.0, is parsed as a float and refused
  // here.
  if (!it->is_number_integer()) return Error{std::string("field '") + name + "' must be a whole number"};
  // Large unsigned values do not fit int64; they are out of range anyway.
  if (it->is_number_unsigned() && it->get<uint64_t>() > uint64_t(max))
    return Error{std::string("field '") + name + "' must lie from " + std::to_string(min) + " to " + std::to_string(max)};
  // Without the check above, 2^64-1 would convert to -1 and pass a range such as -5 to 5.
  const int64_t value = it->get<int64_t>();
  if (value < min || value > max)
    return Error{std::string("field '") + name + "' must lie from " + std::to_string(min) + " to " + std::to_string(max)};
  return value;
}

Result<bool> booleanField(const json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end()) return Error{std::string("field '") + name + "' is missing"};
  // Only JSON true and false pass; 0, 1 and "true" are refused.
  if (!it->is_boolean()) return Error{std::string("field '") + name + "' must be true or false"};
  return it->get<bool>();
}

// A repeated name is kept by httplib as a separate entry, so it is caught here, and an empty names
// list refuses every parameter.
Status checkQuery(const httplib::Request& request, std::initializer_list<const char*> names) {
  for (const auto& [key, value] : request.params) {
    bool known = false;
    for (const char* name : names) known = known || key == name;
    if (!known) return Error{"unknown query parameter '" + key.substr(0, 40) + "'"};
    if (request.get_param_value_count(key) > 1) return Error{"query parameter '" + key + "' is given more than once"};
  }
  return Ok{};
}

Result<int64_t> integerParameter(const httplib::Request& request, const char* name, int64_t min, int64_t max,
                                 int64_t fallback) {
  // The fallback is returned as it is, without being checked against min and max.
  if (!request.has_param(name)) return fallback;
  const std::string text = request.get_param_value(name);
  int64_t value = 0;
  // from_chars has to consume the whole text, so an empty value, a leading + or space, "12abc", or
  // a number too large for int64 all fail.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
    return Error{std::string("query parameter '") + name + "' must be a whole number from " + std::to_string(min) +
                 " to " + std::to_string(max)};
  return value;
}

}  // namespace gb::view
