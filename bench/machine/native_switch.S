// Mode switches of the native engine between the bench's 64-bit code and the
// module's 32-bit code (compatibility mode, code selector 0x23). Kept in
// assembly so that no compiler instrumentation runs between the switches.
//
// The 32-bit part (`gb_native_blob32`) is copied by the engine to a fixed
// place in the host area (below 4 GiB, where 32-bit code can reach it). Its
// addresses and the selectors come from machine/native_switch.h, which the
// C++ includes too (host_area.h checks the layout). 32-bit code reaches
// 64-bit code through landing pads in the host area that jump to the labels
// here.

#include "machine/native_switch.h"

        .section .note.GNU-stack, "", @progbits

        // A page of its own: the switches' state shares no cache line or
        // page with the bench's other data.
        .bss
        .balign 4096
        .globl gb_native_host_rsp
gb_native_host_rsp:  .quad 0    // the bench's stack while the module runs
        .globl gb_native_regs
gb_native_regs:      .fill 10, 4, 0  // eax ebx ecx edx esi edi ebp esp eip eflags at the return
        .globl gb_native_x87_top
gb_native_x87_top:   .long 0    // x87 TOP at the return
        .globl gb_native_x87_control
gb_native_x87_control: .long 0  // the x87 control word at the return
        .globl gb_native_mxcsr
gb_native_mxcsr:     .long 0    // MXCSR at the return
        .balign 16
        .globl gb_native_st0
gb_native_st0:       .fill 16, 1, 0  // ST(0) at the return, in the 80-bit format
host_fsbase:         .quad 0
host_gsbase:         .quad 0
module_fsbase:       .quad 0    // kept while a service runs
module_gsbase:       .quad 0
host_fs:             .long 0
host_gs:             .long 0
module_fs:           .long 0
module_gs:           .long 0
host_mxcsr:          .long 0
host_fpcw:           .word 0
        .globl gb_native_fsgsbase
gb_native_fsgsbase:  .byte 0    // set by the engine where the kernel allows rdfsbase and friends

        .section .rodata
        .balign 4
module_mxcsr:        .long 0x1f80  // what Windows gives a thread
module_fpcw:         .word 0x027f

        .text

// int gb_native_enter(uint32_t entry, uint32_t esp)
// Runs 32-bit code at `entry` on the stack at `esp`, whose top holds the
// sentinel as return address. Returns 0 once the code returned to the
// sentinel, 1 when a service stopped the call.
        .globl gb_native_enter
        .type gb_native_enter, @function
gb_native_enter:
        push %rbp
        push %rbx
        push %r12
        push %r13
        push %r14
        push %r15
        sub $8, %rsp
        mov %rsp, gb_native_host_rsp(%rip)
        mov %edi, %r12d             // entry and stack survive the saves below
        mov %esi, %r13d
        mov %fs, %eax
        mov %eax, host_fs(%rip)
        mov %gs, %eax
        mov %eax, host_gs(%rip)
        call save_host_bases
        // The x87 stack is empty at a call (the bench's ABI), and its
        // exception flags clear (every way back leaves them so): only the
        // control words change. fninit would cost several times more.
        stmxcsr host_mxcsr(%rip)
        fnstcw host_fpcw(%rip)
        fldcw module_fpcw(%rip)
        ldmxcsr module_mxcsr(%rip)
        // 32-bit code needs the flat data selector in DS and ES; 64-bit code
        // ignores both, so they keep it between calls (a load costs).
1:      mov %ds, %eax
        cmp $GB_USER_DS, %eax
        je 2f
        mov $GB_USER_DS, %eax
        mov %eax, %ds
2:      mov %es, %eax
        cmp $GB_USER_DS, %eax
        je 3f
        mov $GB_USER_DS, %eax
        mov %eax, %es
3:      mov %r13d, %esp             // the module's stack (below 4 GiB)
        pushq $GB_USER32_CS
        push %r12
        xor %eax, %eax              // every register 0: kEntryRegisterValue
        xor %ebx, %ebx
        xor %ecx, %ecx
        xor %edx, %edx
        xor %esi, %esi
        xor %edi, %edi
        xor %ebp, %ebp
        pushq $0x202
        popfq
        lretq                       // into 32-bit code at `entry`
        .size gb_native_enter, . - gb_native_enter

// Reached from the sentinel (through GB_LANDING_RETURN) when the routine
// returned: keeps the registers, the x87 depth and ST(0), then goes back to
// the bench.
        .globl gb_native_return64
        .type gb_native_return64, @function
gb_native_return64:
        movl %esp, %esp
        mov %eax, gb_native_regs+0(%rip)
        mov %ebx, gb_native_regs+4(%rip)
        mov %ecx, gb_native_regs+8(%rip)
        mov %edx, gb_native_regs+12(%rip)
        mov %esi, gb_native_regs+16(%rip)
        mov %edi, gb_native_regs+20(%rip)
        mov %ebp, gb_native_regs+24(%rip)
        lea 8(%rsp), %eax           // before the sentinel's far call
        mov %eax, gb_native_regs+28(%rip)
        movl $GB_SENTINEL, gb_native_regs+32(%rip)
        // The bench's stack before anything is pushed: the module's need not
        // be 8-byte aligned, and its alignment-check flag may still be set.
        mov gb_native_host_rsp(%rip), %rsp
        pushfq
        pop %rax
        mov %eax, gb_native_regs+36(%rip)
        fnstsw %ax
        mov %eax, %ecx              // the status word, for below
        shr $11, %eax
        and $7, %eax
        mov %eax, gb_native_x87_top(%rip)
        stmxcsr gb_native_mxcsr(%rip)
        fnstcw -2(%rsp)             // the module's control word (the red zone)
        movzwl -2(%rsp), %edx
        mov %edx, gb_native_x87_control(%rip)
        and $0x3f, %edx
        cmp $0x3f, %edx             // every exception masked: no x87 instruction can fault here
        jne 2f
        cmp $7, %eax                // one value: the double result
        jne 1f
        fstpt gb_native_st0(%rip)   // all 80 bits: the host rounds
        xor %eax, %eax
1:      test %eax, %eax             // TOP 0: empty, or all eight full, which ffree empties
        jne 2f
        ffree %st(0)
        ffree %st(1)
        ffree %st(2)
        ffree %st(3)
        ffree %st(4)
        ffree %st(5)
        ffree %st(6)
        ffree %st(7)
        test $0xff, %cl             // exception flags the module raised: cleared for the next call
        jz 3f
        fnclex
3:      fldcw host_fpcw(%rip)
        ldmxcsr host_mxcsr(%rip)
        call restore_host_flags_and_bases
        xor %eax, %eax
        jmp leave_to_bench
        // Unmasked exceptions, or values left on the stack: the full reset.
2:      cmpl $7, gb_native_x87_top(%rip)
        jne 4f
        fnclex                      // no exception the module left pending fires at the store
        fstpt gb_native_st0(%rip)
4:      xor %eax, %eax
        jmp back_to_bench
        .size gb_native_return64, . - gb_native_return64

// Reached from the 32-bit service path (through GB_LANDING_SERVICE): runs
// gb_native_service(frame) on the bench's stack with the bench's flags,
// segments and floating-point control, the module's kept aside, then
// returns to 32-bit code or stops the call.
        .globl gb_native_service64
        .type gb_native_service64, @function
gb_native_service64:
        movl %esp, %esp
        mov %rsp, %r12              // the 32-bit frame (callee-saved in C)
        mov gb_native_host_rsp(%rip), %rsp
        sub $528, %rsp
        and $-16, %rsp
        // The module's x87 and SSE state: with nothing on its x87 stack (as
        // at any call) only its control words are kept aside, the host's
        // loaded and the module's put back; otherwise the whole state.
        fnstsw %ax
        mov %eax, %r14d             // callee-saved in C; gb_native_enter saved the bench's
        and $0x3800, %r14d          // TOP: 0 when empty
        jnz 8f
        fnstcw 512(%rsp)
        stmxcsr 516(%rsp)
        fldcw host_fpcw(%rip)
        ldmxcsr host_mxcsr(%rip)
        jmp 1f
8:      fxsave64 (%rsp)
        fninit
        fldcw host_fpcw(%rip)
        ldmxcsr host_mxcsr(%rip)
1:      mov %fs, %eax
        mov %eax, module_fs(%rip)
        mov %gs, %eax
        mov %eax, module_gs(%rip)
        cmpb $0, gb_native_fsgsbase(%rip)
        je 2f
        rdfsbase %rax
        mov %rax, module_fsbase(%rip)
        rdgsbase %rax
        mov %rax, module_gsbase(%rip)
2:      call restore_host_flags_and_bases
        mov %r12d, %edi
        call gb_native_service
        mov %eax, %r13d
        test %r14d, %r14d
        jnz 9f
        fldcw 512(%rsp)
        ldmxcsr 516(%rsp)
        jmp 10f
9:      fxrstor64 (%rsp)
10:     test %r13d, %r13d
        jnz 5f
        // Back to the module with its own segments: the selectors where it
        // changed them, and the bases where they can be set directly.
        mov module_fs(%rip), %eax
        cmp host_fs(%rip), %eax
        je 3f
        mov %eax, %fs
3:      mov module_gs(%rip), %eax
        cmp host_gs(%rip), %eax
        je 4f
        mov %eax, %gs
4:      cmpb $0, gb_native_fsgsbase(%rip)
        je 6f
        mov module_fsbase(%rip), %rax
        cmp host_fsbase(%rip), %rax
        je 7f
        wrfsbase %rax
7:      mov module_gsbase(%rip), %rax
        cmp host_gsbase(%rip), %rax
        je 6f
        wrgsbase %rax
6:      mov %r12, %rsp
        lretl                       // back into the 32-bit service path (its popfl restores the flags)
5:      mov $1, %eax
        jmp back_to_bench
        .size gb_native_service64, . - gb_native_service64

// Leaves the x87 clean and the bench's state in place, on the bench's
// stack, and returns %eax from gb_native_enter.
back_to_bench:
        mov gb_native_host_rsp(%rip), %rsp
        call gb_native_reset_state
leave_to_bench:
        mov gb_native_host_rsp(%rip), %rsp
        add $8, %rsp
        pop %r15
        pop %r14
        pop %r13
        pop %r12
        pop %rbx
        pop %rbp
        ret

// void gb_native_reset_state(void): after a call, or after a fault left the
// module's state behind: the bench's flags (DF, AC and TF clear), FS and GS,
// an empty x87 and the bench's control words. Keeps %eax.
        .globl gb_native_reset_state
        .type gb_native_reset_state, @function
gb_native_reset_state:
        push %rax
        call restore_host_flags_and_bases
        fninit
        fldcw host_fpcw(%rip)
        ldmxcsr host_mxcsr(%rip)
        pop %rax
        ret
        .size gb_native_reset_state, . - gb_native_reset_state

// The bench's flags (DF, AC and TF clear), then its FS and GS, selectors and
// bases, each only where it changed (a load costs; a null selector may have
// cleared a base under an unchanged selector). Uses %rax, %rcx, %rdx, %rsi,
// %rdi, %r11.
restore_host_flags_and_bases:
        pushfq
        testl $0x40500, (%rsp)      // AC, DF, TF
        jz 1f
        andl $~0x40500, (%rsp)
        popfq
        jmp 2f
1:      lea 8(%rsp), %rsp
2:      mov %fs, %eax
        cmp host_fs(%rip), %eax
        je 3f
        mov host_fs(%rip), %eax
        mov %eax, %fs
3:      mov %gs, %eax
        cmp host_gs(%rip), %eax
        je 4f
        mov host_gs(%rip), %eax
        mov %eax, %gs
4:      cmpb $0, gb_native_fsgsbase(%rip)
        je 5f
        rdfsbase %rax
        cmp host_fsbase(%rip), %rax
        je 6f
        mov host_fsbase(%rip), %rax
        wrfsbase %rax
6:      rdgsbase %rax
        cmp host_gsbase(%rip), %rax
        je 7f
        mov host_gsbase(%rip), %rax
        wrgsbase %rax
7:      ret
5:      mov $158, %eax              // arch_prctl(ARCH_SET_FS, host_fsbase)
        mov $0x1002, %edi
        mov host_fsbase(%rip), %rsi
        syscall
        mov $158, %eax              // arch_prctl(ARCH_SET_GS, host_gsbase)
        mov $0x1001, %edi
        mov host_gsbase(%rip), %rsi
        syscall
        ret

// Keeps the bench's FS and GS bases. Uses %rax, %rcx, %rdx, %rsi, %rdi, %r11.
save_host_bases:
        cmpb $0, gb_native_fsgsbase(%rip)
        je 1f
        rdfsbase %rax
        mov %rax, host_fsbase(%rip)
        rdgsbase %rax
        mov %rax, host_gsbase(%rip)
        ret
1:      mov $158, %eax              // arch_prctl(ARCH_GET_FS, &host_fsbase)
        mov $0x1003, %edi
        lea host_fsbase(%rip), %rsi
        syscall
        mov $158, %eax              // arch_prctl(ARCH_GET_GS, &host_gsbase)
        mov $0x1004, %edi
        lea host_gsbase(%rip), %rsi
        syscall
        ret

// void gb_native_signal_entry(int, siginfo_t*, ucontext_t*): the engine's
// signal handler. When the signal interrupted 32-bit code, the module's
// flags, FS and GS are still in place: the bench's come back before any C++
// runs (thread-local storage, siglongjmp's pointer guard), then
// gb_native_on_signal decides.
        .globl gb_native_signal_entry
        .type gb_native_signal_entry, @function
gb_native_signal_entry:
        cmpw $GB_USER32_CS, GB_CONTEXT_CS_OFFSET(%rdx)  // uc_mcontext.gregs[REG_CSGSFS] & 0xffff
        jne 1f
        push %rdi
        push %rsi
        push %rdx
        call restore_host_flags_and_bases
        pop %rdx
        pop %rsi
        pop %rdi
1:      jmp gb_native_on_signal
        .size gb_native_signal_entry, . - gb_native_signal_entry

// The 32-bit code, copied to GB_NATIVE_CODE.
        .section .rodata
        .globl gb_native_blob32
        .globl gb_native_blob32_end
gb_native_blob32:
        .code32
// The common service path. Each slot's stub pushes its slot number and
// jumps here: [esp] = slot, [esp+4] = return into the module, then the
// arguments. The host overwrites the slot word with the bytes of arguments
// to remove; the module sees EAX = 0 and every other register and flag as
// it left them, as after the emulator's service stubs.
        pushfl
        pushal
        lcall $GB_USER_CS, $GB_LANDING_SERVICE
        popal
        popfl
        xchg %eax, (%esp)
        push %ecx
        mov 8(%esp), %ecx
        mov %ecx, 8(%esp,%eax)
        pop %ecx
        lea 4(%esp,%eax), %esp
        mov $0, %eax
        ret
// A routine that returns at once: the probe of whether 32-bit code runs.
        .org gb_native_blob32 + (GB_NATIVE_PROBE - GB_NATIVE_CODE)
        ret
// The sentinel (GB_SENTINEL): routines return here.
        .org gb_native_blob32 + (GB_SENTINEL - GB_NATIVE_CODE)
        lcall $GB_USER_CS, $GB_LANDING_RETURN
gb_native_blob32_end:
        .code64
