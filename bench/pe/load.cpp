// Parsing a PE file from memory or from disk.
#include "pe/pe_internal.h"
#include "support/bounded_file.h"

namespace gb::pe {

Result<PeFile> parsePe(std::vector<uint8_t> bytes) {
  PeFile file;
  file.bytes = std::move(bytes);
  // The parsers run in this order and stop at the first error. The header pass comes first because
  // the others use the directories and SizeOfImage it fills in.
  for (auto parse : {detail::parseHeaders, detail::parseRelocations, detail::parseExports,
                     detail::parseResources}) {
    if (auto status = parse(file); !status) return status.error();
  }
  return file;
}

Result<PeFile> loadPeFile(const std::string& path) {
  Result<std::vector<uint8_t>> bytes = readBoundedFile(path, {kMaxModuleFileBytes, "a gauge module"});
  if (!bytes) return bytes.error();
  auto parsed = parsePe(std::move(*bytes));
  // Parse errors are prefixed with the path. A read error from readBoundedFile is returned as it
  // is.
  if (!parsed) return withContext(path, parsed.error());
  return parsed;
}

}  // namespace gb::pe
