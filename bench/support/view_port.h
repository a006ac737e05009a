// The TCP port gaugebench view serves on unless told otherwise: one value for
// the command line, the request fuzzer and its corpus (scripts/ci-fuzz.sh
// reads it from this line).
#pragma once

namespace gb {

inline constexpr int kDefaultViewPort = 8357;

}  // namespace gb
