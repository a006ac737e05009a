// The host model file's reader on arbitrary text, and a model it accepts
// merged over the built-in one, as --host-model does.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/host_model.h"
#include "host/host_model_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  gb::Result<gb::host::HostModel> model = gb::host::parseHostModel(text, "fuzz.toml");
  if (!model) return 0;
  gb::host::HostModel merged = gb::host::HostModel::builtIn();
  (void)merged.merge(*model, "fuzz.toml");
  for (const auto& [token, variable] : merged.variables()) (void)merged.resolveVariable(variable.name);
  return 0;
}
