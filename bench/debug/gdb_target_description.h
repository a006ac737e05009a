// The i386 target description gdb reads (qXfer:features:read:target.xml):
// the core registers in the order and sizes of machine/execution_probe.h.
#pragma once

#include <string_view>

namespace gb::debug {

std::string_view i386TargetDescription();

}  // namespace gb::debug
