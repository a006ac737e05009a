// symbol_load_benchmark: how long hostile symbol files take to load beside
// the built module, and how much memory. Figures only: it fails only when a
// file cannot be written or a case does not run.
//
// Each file is the module's own unstripped image with its symbol table
// replaced. Each case is loaded in a fresh process of this program (run with
// the case's file), so that its peak memory is its own.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "corruptions/hostile_names.h"
#include "pe/pe_file.h"
#include "pe/symbols.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void putU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}

// The module's unstripped image with `count` external functions in its first
// section, symbol i named by strings[i % strings.size()].
std::vector<uint8_t> imageWithSymbols(const std::vector<uint8_t>& image, uint32_t tableOffset, uint32_t count,
                                      const std::vector<std::string>& strings) {
  std::vector<uint8_t> bytes(image.begin(), image.begin() + tableOffset);
  std::vector<uint32_t> offsets;
  std::string table;
  for (const std::string& s : strings) {
    offsets.push_back(uint32_t(4 + table.size()));
    table += s + '\0';
  }
  bytes.reserve(bytes.size() + size_t(count) * 18 + table.size() + 4);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = bytes.size();
    bytes.resize(at + 18, 0);
    putU32(bytes, at + 4, offsets[i % offsets.size()]);
    putU32(bytes, at + 8, i % 64);  // the value in the section
    bytes[at + 12] = 1;             // section 1
    bytes[at + 14] = 0x20;          // a function
    bytes[at + 16] = 2;             // external
  }
  const size_t at = bytes.size();
  bytes.resize(at + 4);
  putU32(bytes, at, uint32_t(table.size() + 4));
  bytes.insert(bytes.end(), table.begin(), table.end());
  const uint32_t coff = image[0x3C] | image[0x3D] << 8 | image[0x3E] << 16 | uint32_t(image[0x3F]) << 24;
  putU32(bytes, coff + 4 + 8, tableOffset);
  putU32(bytes, coff + 4 + 12, count);
  return bytes;
}

// The process's peak resident memory since it started this program
// (getrusage's figure would carry the parent's over the exec).
double peakMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0.0;
}

double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// In the child: loads `symbols` for the module and prints one line of figures.
int loadOne(const std::string& module, const std::string& symbols) {
  gb::Result<gb::pe::PeFile> file = gb::pe::loadPeFile(module);
  if (!file) {
    std::fprintf(stderr, "symbol_load_benchmark: %s\n", file.error().message.c_str());
    return 1;
  }
  const double before = peakMiB(), cpuBefore = cpuMs();
  const auto started = std::chrono::steady_clock::now();
  gb::Result<gb::pe::SymbolTable> table = gb::pe::loadSymbolsFor(*file, symbols);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  const double cpu = cpuMs() - cpuBefore;
  std::string outcome;
  if (table) {
    outcome = std::to_string(table->symbols().size()) + " symbols";
    if (!table->symbols().empty()) outcome += ", the first named " + std::string(table->name(table->symbols()[0])).substr(0, 40);
  } else {
    outcome = "refused: " + table.error().message.substr(table.error().message.find("symbol table"));
  }
  std::printf("  %8.1f ms (%.1f ms of CPU)  peak %5.1f MiB (%4.1f before loading)  %s\n", ms, cpu, peakMiB(), before,
              outcome.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--load") return loadOne(argv[2], argv[3]);
  if (argc != 2) {
    std::fprintf(stderr, "usage: symbol_load_benchmark MODULE (beside its MODULE.sym)\n");
    return 2;
  }
  const std::string module = argv[1];
  const std::vector<uint8_t> image = readFile(module + ".sym");
  gb::Result<gb::pe::PeFile> parsed = gb::pe::parsePe(image);
  if (!parsed || parsed->symbolTableOffset == 0) {
    std::fprintf(stderr, "symbol_load_benchmark: %s.sym: no unstripped image\n", module.c_str());
    return 1;
  }
  const uint32_t at = parsed->symbolTableOffset;
  const std::string nested225 = "_" + corruption::nestedTemplateName(27);  // 225 bytes
  const std::string nested289 = "_" + corruption::nestedTemplateName(35);  // 289 bytes
  std::vector<std::string> shortNames;
  for (uint32_t i = 0; i < 4096; ++i) shortNames.push_back("_n" + std::to_string(i));
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"the module's own symbols", image},
      {"100 nested names of 225 bytes", imageWithSymbols(image, at, 100, {nested225})},
      {"one nested name of 289 bytes", imageWithSymbols(image, at, 1, {nested289})},
      {"2^20 symbols naming one 4,096-byte string",
       imageWithSymbols(image, at, gb::pe::kMaxSymbols, {std::string(4095, 'n')})},
      {"2^20 symbols with short names", imageWithSymbols(image, at, gb::pe::kMaxSymbols, shortNames)},
  };
  const fs::path dir = fs::temp_directory_path() / ("symbol-load-benchmark-" + std::to_string(getpid()));
  fs::create_directories(dir);
  int status = 0;
  for (const Case& c : cases) {
    const std::string file = (dir / "case.sym").string();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
    std::printf("%s (%.1f MiB):\n", c.name, c.bytes.size() / 1048576.0);
    std::fflush(stdout);
    const char* childArgs[] = {"/proc/self/exe", "--load", module.c_str(), file.c_str(), nullptr};
    pid_t child = 0;
    int result = 0;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, const_cast<char**>(childArgs), environ) != 0 ||
        waitpid(child, &result, 0) != child || !WIFEXITED(result) || WEXITSTATUS(result) != 0) {
      std::fprintf(stderr, "symbol_load_benchmark: the case did not run\n");
      status = 1;
    }
  }
  fs::remove_all(dir);
  return status;
}
