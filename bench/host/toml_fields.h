// The host model reader's view of a TOML document (toml++, header-only and
// without exceptions): typed fields with one-line errors that name the file,
// the line and the field's path of keys. Included by the reader alone, so
// that toml++ is compiled once.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <toml++/toml.h>
#include <utility>
#include <vector>

#include "host/host_model_reader.h"
#include "support/number_text.h"
#include "support/result.h"

namespace gb::host {

// Where a value stands: its line, and its field as a path of keys
// ("system[1].event[2].rate"); systems and entries count from 1.
class Reader {
 public:
  explicit Reader(std::string file) : file_(std::move(file)) {}

  Error at(const toml::node& node, const std::string& field, const std::string& what) const {
    return at(node.source().begin.line, field, what);
  }
  Error at(uint32_t line, const std::string& field, const std::string& what) const {
    return Error{file_ + ":" + std::to_string(line) + ": " + field + ": " + what};
  }

  // Refuses a key that is not one of `known`.
  Status onlyKeys(const toml::table& table, const std::string& field, const std::vector<std::string_view>& known) const {
    for (auto&& [key, node] : table) {
      bool ok = false;
      for (std::string_view k : known) ok = ok || key.str() == k;
      if (ok) continue;
      std::string list;
      for (std::string_view k : known) list += (list.empty() ? "" : ", ") + std::string(k);
      return at(key.source().begin.line ? key.source().begin.line : node.source().begin.line,
                join(field, std::string(key.str())), "unknown key (known: " + list + ")");
    }
    return Ok{};
  }

  static std::string join(const std::string& field, const std::string& key) { return field.empty() ? key : field + "." + key; }

  Result<std::string> text(const toml::table& table, const std::string& field, const char* key, bool required) const {
    const toml::node* node = table.get(key);
    if (!node) {
      if (required) return at(table, join(field, key), "missing");
      return std::string();
    }
    const std::string* value = node->is_string() ? &node->as_string()->get() : nullptr;
    if (!value) return at(*node, join(field, key), "expected a string");
    if (value->size() > kMaxModelText)
      return at(*node, join(field, key), "longer than " + std::to_string(kMaxModelText) + " bytes");
    return *value;
  }

  Result<uint32_t> whole(const toml::node& node, const std::string& field) const {
    if (!node.is_integer()) return at(node, field, "expected a whole number");
    const int64_t value = node.as_integer()->get();
    if (value < 1 || value > int64_t(UINT32_MAX))
      return at(node, field, std::to_string(value) + " is out of range (1 to 4294967295)");
    return uint32_t(value);
  }

  Result<double> number(const toml::node& node, const std::string& field) const {
    double value = 0.0;
    if (node.is_integer()) value = double(node.as_integer()->get());
    else if (node.is_floating_point()) value = node.as_floating_point()->get();
    else return at(node, field, "expected a number");
    if (!std::isfinite(value)) return at(node, field, "expected a finite number, not " + formatNumber(value));
    return value;
  }

  Result<double> optionalNumber(const toml::table& table, const std::string& field, const char* key, double fallback) const {
    const toml::node* node = table.get(key);
    if (!node) return fallback;
    return number(*node, join(field, key));
  }

  // [low, high], two finite numbers, low not above high.
  Result<std::pair<double, double>> pair(const toml::node& node, const std::string& field) const {
    const toml::array* array = node.as_array();
    if (!array || array->size() != 2) return at(node, field, "expected two numbers, as [0, 16382]");
    Result<double> a = number(*array->get(0), field);
    if (!a) return a.error();
    Result<double> b = number(*array->get(1), field);
    if (!b) return b.error();
    return std::pair{*a, *b};
  }

  // An array of tables: `[[system]]`, `[[system.variable]]`.
  Result<const toml::array*> tables(const toml::table& table, const std::string& field, const char* key) const {
    const toml::node* node = table.get(key);
    if (!node) return static_cast<const toml::array*>(nullptr);
    const toml::array* array = node->as_array();
    if (!array || !array->is_array_of_tables())
      return at(*node, join(field, key), "expected tables, as [[" + join(field.empty() ? "" : "system", key) + "]]");
    return array;
  }

  const std::string& file() const { return file_; }

 private:
  std::string file_;
};

}  // namespace gb::host
