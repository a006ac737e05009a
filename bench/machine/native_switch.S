// Mode switches of the native engine between the bench's 64-bit code and the
// module's 32-bit code (compatibility mode, code selector 0x23). Kept in
// assembly so that no compiler instrumentation runs between the switches.
//
// The 32-bit part (`gb_native_blob32`) is copied by the engine to a fixed
// place in the host area (below 4 GiB, where 32-bit code can reach it); the
// addresses below are the host area's (machine/host_area.h, where they are
// checked). 32-bit code reaches 64-bit code through landing pads in the host
// area that jump to the labels here.

#define USER32_CS 0x23
#define USER_CS 0x33
#define USER_DS 0x2b

#define BLOB_ADDRESS 0x101800     /* HostArea::nativeCode */
#define LANDING_SERVICE 0x102800  /* HostArea::landingService */
#define LANDING_RETURN 0x102810   /* HostArea::landingReturn */

        .section .note.GNU-stack, "", @progbits

        .bss
        .balign 16
        .globl gb_native_host_rsp
gb_native_host_rsp:  .quad 0    // the bench's stack while the module runs
        .globl gb_native_regs
gb_native_regs:      .fill 10, 4, 0  // eax ebx ecx edx esi edi ebp esp eip eflags at the return
        .globl gb_native_x87_top
gb_native_x87_top:   .long 0    // x87 TOP at the return
        .globl gb_native_st0
        .balign 8
gb_native_st0:       .quad 0    // ST(0) at the return, as a double
host_ds:             .long 0
host_es:             .long 0
host_mxcsr:          .long 0
host_fpcw:           .word 0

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
        mov %ds, %eax
        mov %eax, host_ds(%rip)
        mov %es, %eax
        mov %eax, host_es(%rip)
        stmxcsr host_mxcsr(%rip)
        fnstcw host_fpcw(%rip)
        mov $USER_DS, %eax
        mov %eax, %ds
        mov %eax, %es
        fninit
        fldcw module_fpcw(%rip)
        ldmxcsr module_mxcsr(%rip)
        mov %esi, %esp              // the module's stack (below 4 GiB)
        pushq $USER32_CS
        push %rdi
        xor %eax, %eax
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

// Reached from the sentinel (through LANDING_RETURN) when the routine
// returned: keeps the registers, the x87 depth and ST(0), then goes back to
// the bench.
        .globl gb_native_return64
        .type gb_native_return64, @function
gb_native_return64:
        movl %esp, %esp
        mov %eax, gb_native_regs+0(%rip)
        pushfq
        pop %rax
        mov %eax, gb_native_regs+36(%rip)
        mov %ebx, gb_native_regs+4(%rip)
        mov %ecx, gb_native_regs+8(%rip)
        mov %edx, gb_native_regs+12(%rip)
        mov %esi, gb_native_regs+16(%rip)
        mov %edi, gb_native_regs+20(%rip)
        mov %ebp, gb_native_regs+24(%rip)
        lea 8(%rsp), %eax           // before the sentinel's far call
        mov %eax, gb_native_regs+28(%rip)
        movl $(BLOB_ADDRESS + 0x800), gb_native_regs+32(%rip)
        fnstsw %ax
        shr $11, %eax
        and $7, %eax
        mov %eax, gb_native_x87_top(%rip)
        cmp $7, %eax                // one value: the double result
        jne 1f
        fstl gb_native_st0(%rip)
1:      xor %eax, %eax
        jmp back_to_bench
        .size gb_native_return64, . - gb_native_return64

// Reached from the 32-bit service path (through LANDING_SERVICE): runs
// gb_native_service(frame) on the bench's stack, with the module's x87 and
// SSE state kept aside, then returns to 32-bit code or stops the call.
        .globl gb_native_service64
        .type gb_native_service64, @function
gb_native_service64:
        movl %esp, %esp
        mov %rsp, %r12              // the 32-bit frame (callee-saved in C)
        mov gb_native_host_rsp(%rip), %rsp
        sub $512, %rsp
        and $-16, %rsp
        fxsave64 (%rsp)
        fninit
        fldcw host_fpcw(%rip)
        ldmxcsr host_mxcsr(%rip)
        cld
        mov %r12d, %edi
        call gb_native_service
        fxrstor64 (%rsp)
        test %eax, %eax
        jnz 1f
        mov %r12, %rsp
        lretl                       // back into the 32-bit service path
1:      mov $1, %eax
        jmp back_to_bench
        .size gb_native_service64, . - gb_native_service64

// Leaves the x87 clean and the bench's control words and data selectors in
// place, on the bench's stack, and returns %eax from gb_native_enter.
back_to_bench:
        mov gb_native_host_rsp(%rip), %rsp
        call gb_native_reset_state
        add $8, %rsp
        pop %r15
        pop %r14
        pop %r13
        pop %r12
        pop %rbx
        pop %rbp
        ret

// void gb_native_reset_state(void): after a call, or after a fault left the
// module's state behind. Keeps %eax.
        .globl gb_native_reset_state
        .type gb_native_reset_state, @function
gb_native_reset_state:
        mov %eax, %r8d
        fninit
        fldcw host_fpcw(%rip)
        ldmxcsr host_mxcsr(%rip)
        mov host_ds(%rip), %eax
        mov %eax, %ds
        mov host_es(%rip), %eax
        mov %eax, %es
        mov %r8d, %eax
        ret
        .size gb_native_reset_state, . - gb_native_reset_state

// The 32-bit code, copied to BLOB_ADDRESS.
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
        lcall $USER_CS, $LANDING_SERVICE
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
        .org gb_native_blob32 + 0x700
        ret
// The sentinel, HostArea::sentinel: routines return here.
        .org gb_native_blob32 + 0x800
        lcall $USER_CS, $LANDING_RETURN
gb_native_blob32_end:
        .code64
