// The numbers the native engine's mode switches (native_switch.S) share
// with the C++: the segment selectors of the two modes, the host-area
// addresses the 32-bit code and the landing pads sit at, and where a signal
// context keeps the interrupted code selector. Plain definitions, because
// the assembler includes this file too; host_area.h gives the addresses
// their C++ names and checks the layout they make.
#pragma once

// The kernel's user segments: 32-bit code, 64-bit code, flat data.
#define GB_USER32_CS 0x23
#define GB_USER_CS 0x33
#define GB_USER_DS 0x2b

#define GB_HOST_AREA_BASE 0x00100000
// Where the engine copies the switches' 32-bit code (the common service
// path first), the routine that only returns (the probe), and the
// sentinel routines return to, each at a fixed offset into that code.
#define GB_NATIVE_CODE (GB_HOST_AREA_BASE + 0x1800)
#define GB_NATIVE_PROBE (GB_NATIVE_CODE + 0x700)
#define GB_SENTINEL (GB_NATIVE_CODE + 0x800)
// The 64-bit landing pads that 32-bit code far-calls.
#define GB_LANDING_SERVICE (GB_HOST_AREA_BASE + 0x2800)
#define GB_LANDING_RETURN (GB_HOST_AREA_BASE + 0x2810)

// The offset of uc_mcontext.gregs[REG_CSGSFS] in a ucontext_t, whose low
// 16 bits are the interrupted code selector (checked in native_guard.cpp).
#define GB_CONTEXT_CS_OFFSET 184
