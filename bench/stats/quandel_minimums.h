// quandel.gau's routines, each case's fewest instructions counted by hand:
// the minimums its instruction counts stand beside.
#pragma once

#include <cstdint>

namespace gb::stats {

// Hand-counted minima on the Pentium instruction set (no cmov, no fucomi).
// Every service call needs: the table pointer loaded afresh from ImportTable
// (the host may change it between calls, and a call clobbers eax, ecx and
// edx), one push per argument (push imm32 or push [mem] is one instruction),
// and `call [reg + slot]`. A routine ends in `ret` or, with arguments,
// `ret N`. A handler must also clear eax for its result 0.
struct Minimum {
  uint64_t count;
  const char* reasoning;
};

// mov eax, 1 / ret 12
inline constexpr Minimum kEntry{2, "mov eax,1; ret 12"};
// ret
inline constexpr Minimum kHook{1, "ret"};
// mov eax,[table]; mov ecx,[GaugeHeader.elementList]; push [ecx]; call; ret
inline constexpr Minimum kQuery{5, "table, elementList, push [head], call, ret"};
// ElementListInstall: table, push argument, push [head], call (4);
// InitializeVar: table, push ArmFlagVar, call (3);
// MouseListInstall: mov eax,[image]; add eax,4; table; three pushes; call (7);
// MouseListRegister: table, two pushes, call (4); ret 4 (1).
inline constexpr Minimum kInstall{19, "4 calls: 4 + 3 + 7 (image + 4) + 4, ret 4"};
// table, push [head], call, ret
inline constexpr Minimum kOneHeadCall{4, "table, push [head], call, ret"};
// ElementListUpdate (3), LookupVar (3), ret
inline constexpr Minimum kUpdate{7, "2 calls of 3, ret"};
// table, push [esp+4], push [head], call, ret 4
inline constexpr Minimum kGenerate{5, "table, 2 pushes, call, ret 4"};
// MouseListUnregister: table, two pushes, call (4); ElementListKill (3); ret
inline constexpr Minimum kKill{8, "calls of 4 and 3, ret"};
// table, push 0, push event, call, xor eax,eax, ret 8
inline constexpr Minimum kArmToggle{6, "table, 2 pushes, call, xor, ret 8"};
// cmp dword [LeverDetent],4 / jae done / inc dword [LeverDetent] /
// mov eax,[LeverDetent] / table / push [DetentPositions+eax*4] / push event /
// call / done: xor eax,eax / ret 8.
inline constexpr Minimum kStep{10, "cmp, jcc, inc|dec [detent], reload, table, 2 pushes, call, xor, ret 8"};
inline constexpr Minimum kNoStep{4, "cmp [detent], jcc, xor, ret 8"};
// Stepping down is taken for detents 1 to 4 only (a detent past 4 must not
// index DetentPositions): a range test needs the detent in a register,
// mov eax,[detent] / dec eax / cmp eax,3 / ja done / mov [detent],eax /
// table / push [DetentPositions+eax*4] / push event / call / done: xor eax,eax / ret 8.
inline constexpr Minimum kStepDown{11, "load, dec, cmp 3, ja, store, table, 2 pushes, call, xor, ret 8"};
inline constexpr Minimum kNoStepDown{6, "load, dec, cmp 3, ja, xor, ret 8"};
// HandlePositionCallback, shortest routine found:
//   mov eax,[esp+4]            ; the ModuleVar
//   mov ecx,[eax+16]           ; high word of value
//   add ecx,ecx                ; drop the sign: -0.0 is 0.0
//   or  ecx,[eax+12]           ; and the low word
//   jnz position
//   cmp dword [ArmFlagVar+12],0           ; 1.0 has low word 0
//   jnz position
//   cmp dword [ArmFlagVar+16],0x3FF00000  ; and high word 0x3FF00000
//   jnz position
//   fld qword [ArmedMark]
//   ret 4
// position:
//   fld qword [eax+12]
//   ret 4
// An x87 test costs more on the Pentium: fld, ftst or fucom, fnstsw, sahf,
// and two branches (equal, then unordered).
inline constexpr Minimum kMoving{7, "argument, 3 to test for +-0.0, jnz, fld, ret 4"};
inline constexpr Minimum kStowedFlagLowWord{9, "7 + cmp/jnz on the flag's low word"};
inline constexpr Minimum kStowedNotArmed{11, "7 + cmp/jnz on both words of the flag"};
inline constexpr Minimum kArmed{11, "7 + both flag words, fld the mark"};

// For a module other than quandel.gau: the count alone.
inline constexpr Minimum kNoMinimum{0, ""};

}  // namespace gb::stats
