; RAWTICK.COM: enters protected mode by itself (its own GDT, IDT, TSS and page tables, no DPMI
; host asked) and spins in ring 3, 32-bit code that the page tables also map above 4 MB, so
; EIP is past 4 MB there, with interrupts on. IRQ 0 comes through its own IDT (vector 08h,
; the controller left as the BIOS set it) to a ring 0 handler on the TSS's stack, which counts
; it and ends it at the controller. Every round of the ring 3 checksum loop must give the
; value it gave with interrupts off; after enough ticks the program goes back to real mode
; (INT 30h, a gate ring 3 may use) and prints what it saw.
        cpu 386
        org 100h
%include "checksum_rounds.inc"

SEL_CODE0   equ 08h              ; 16-bit, this program: the switches back to real mode
SEL_DATA0   equ 10h
SEL_CODE3   equ 18h | 3          ; flat 32-bit code
SEL_FLAT3   equ 20h | 3          ; flat data
SEL_TSS     equ 28h
SEL_IRQ0    equ 30h              ; 32-bit, this program: the IRQ 0 handler
SEL_DATA3   equ 38h | 3          ; 32-bit data and stack over this program

HIGH        equ 400000h          ; where the second page table maps this program
TICKS_WANTED equ 5
GIVE_UP      equ 40              ; BIOS ticks without enough interrupts: a failure

start:
        cld
        mov [real_cs], cs
        xor eax, eax
        mov ax, cs
        shl eax, 4
        mov [base], eax
        mov ebx, eax
        mov di, gdt + 08h
        call set_base
        mov di, gdt + 10h
        call set_base
        mov di, gdt + 30h
        call set_base
        mov di, gdt + 38h
        call set_base
        mov ebx, eax
        add ebx, tss
        mov di, gdt + 28h
        call set_base
        add [gdt_pointer + 2], eax
        add [idt_pointer + 2], eax
        mov dword [tss + 4], stack0_top   ; ESP0
        mov dword [tss + 8], SEL_DATA0    ; SS0
        ; Where ring 3 code runs: this program's bytes seen through the high mapping.
        mov ebx, eax
        and ebx, 0FFFh
        add ebx, HIGH
        mov [high_base], ebx
        ; Page tables on the next 4 KB boundaries: the first 4 MB one to one, and 4 MB up
        ; the 64 KB of this program (from its first page), all for ring 3.
        mov ebx, eax
        add ebx, tables + 0FFFh
        and ebx, 0FFFFF000h
        mov [directory], ebx
        mov edi, ebx
        sub edi, eax              ; offset of the directory in this segment
        mov si, di
        mov cx, 3 * 1024
.clear:
        mov dword [si], 0
        add si, 4
        loop .clear
        lea edx, [ebx + 1000h + 7]
        mov [di], edx
        lea edx, [ebx + 2000h + 7]
        mov [di + 4], edx
        add di, 1000h
        mov edx, 7
        mov cx, 1024
.low:
        mov [di], edx
        add edx, 1000h
        add di, 4
        loop .low
        mov edx, eax
        and edx, 0FFFFF000h
        or dl, 7
        mov cx, 17
.high:
        mov [di], edx
        add edx, 1000h
        add di, 4
        loop .high

        cli
        mov [real_sp], sp
        lgdt [gdt_pointer]
        lidt [idt_pointer]
        mov eax, [directory]
        mov cr3, eax
        mov eax, cr0
        or eax, 80000001h
        mov cr0, eax
        jmp SEL_CODE0:protected

protected:
        mov ax, SEL_DATA0
        mov ds, ax
        mov es, ax
        mov ss, ax
        mov sp, stack0_top
        mov ax, SEL_TSS
        ltr ax
        ; Ring 3 with IOPL 3 and interrupts off: an IRETD frame.
        mov eax, [high_base]
        add eax, ring3
        push dword SEL_DATA3
        push dword stack3_top
        push dword 3002h
        push dword SEL_CODE3
        push eax
        iretd

; Back from ring 3 (INT 30h) or from a fault: real mode again, and the report.
finish:
        mov word [vector], 30h
        jmp to_real
fault6:
        mov word [vector], 6
        jmp to_real
fault13:
        mov word [vector], 13
        jmp to_real
fault14:
        mov word [vector], 14
to_real:
        mov ax, SEL_DATA0
        mov ds, ax
        mov es, ax
        mov fs, ax
        mov gs, ax
        mov ss, ax
        mov eax, cr0
        and eax, 7FFFFFFEh
        mov cr0, eax
        db 0EAh
        dw real
real_cs dw 0

real:
        mov ax, cs
        mov ds, ax
        mov es, ax
        mov ss, ax
        mov sp, [real_sp]
        lidt [real_idt]
        sti
        cmp word [vector], 30h
        je .report
        mov dx, text_fault
        call print_dollar
        mov ax, [vector]
        call print_decimal
        call print_crlf
        mov al, [vector]
        mov ah, 4Ch
        int 21h
.report:
        mov dx, text_quiet
        call print_dollar
        mov ax, [quiet]
        call print_decimal
        call print_crlf
        mov ax, [count]
        sub ax, [quiet]
        cmp ax, TICKS_WANTED
        jb .few
        mov dx, text_enough
        call print_dollar
        jmp .checks
.few:
        mov dx, text_ticks
        call print_dollar
        call print_decimal
        call print_crlf
.checks:
        mov dx, text_mismatches
        call print_dollar
        mov ax, [mismatches]
        call print_decimal
        call print_crlf
        mov dx, text_high
        call print_dollar
        movzx ax, byte [high_seen]
        call print_decimal
        call print_crlf
        mov dx, text_stack
        call print_dollar
        movzx ax, byte [inner_stack]
        call print_decimal
        call print_crlf
        mov ax, 4C00h
        int 21h

; set_base: the descriptor at DI gets base EBX.
set_base:
        mov [di + 2], bx
        push ebx
        shr ebx, 16
        mov [di + 4], bl
        mov [di + 7], bh
        pop ebx
        ret

        bits 32
; The IRQ 0 handler, in ring 0 on the TSS's stack: EIP, CS, EFLAGS, ESP, SS of ring 3 above
; the two registers it keeps.
irq0:
        push eax
        push ds
        mov ax, SEL_DATA0
        mov ds, ax
        inc dword [count]
        cmp word [esp + 12], SEL_CODE3
        jne .counted
        cmp dword [esp + 8], HIGH
        jb .counted
        mov byte [high_seen], 1
.counted:
        mov ax, ss
        cmp ax, SEL_DATA0
        jne .ended
        cmp esp, stack0_top
        jae .ended
        mov byte [inner_stack], 1
.ended:
        mov al, 20h               ; end of interrupt
        out 20h, al
        pop ds
        pop eax
        iretd

; Ring 3, reached through the high mapping: the reference value with interrupts off, then
; rounds with them on until enough ticks came (or the BIOS count says they will not).
ring3:
        mov ax, SEL_DATA3
        mov ds, ax
        mov fs, ax
        mov ax, SEL_FLAT3
        mov gs, ax
        call chunk
        mov [reference], eax
        mov eax, [count]
        mov [quiet], eax
        mov ebx, [gs:46Ch]
        add ebx, GIVE_UP
        mov [deadline], ebx
        sti
.spin:
        call chunk
        cmp eax, [reference]
        je .same
        inc dword [mismatches]
.same:
        mov ax, ds
        cmp ax, SEL_DATA3
        jne .broken
        mov ax, fs
        cmp ax, SEL_DATA3
        jne .broken
        mov eax, [count]
        sub eax, [quiet]
        cmp eax, TICKS_WANTED
        jae .done
        mov eax, [gs:46Ch]
        cmp eax, [deadline]
        jb .spin
.done:
        cli
        int 30h
.broken:
        inc dword [mismatches]
        cli
        int 30h

; The checksum loop: every register in use, the carry live across a block's end, memory
; through DS, FS and the stack. EAX is the checksum.
chunk:
        push ebx
        push ecx
        push edx
        push esi
        push edi
        push ebp
        CHECKSUM_ROUNDS
        pop ebp
        pop edi
        pop esi
        pop edx
        pop ecx
        pop ebx
        ret
        bits 16

%include "dos.inc"

text_fault      db "fault $"
text_quiet      db "ticks with interrupts off $"
text_enough     db "ticks enough", 13, 10, "$"
text_ticks      db "ticks $"
text_mismatches db "checksum mismatches $"
text_high       db "interrupted above 4 MB $"
text_stack      db "on the inner stack $"

        align 8
gdt:
        dq 0
        db 0FFh, 0FFh, 0, 0, 0, 9Ah, 00h, 0       ; 08h ring 0 code, 16-bit, 64 KB
        db 0FFh, 0FFh, 0, 0, 0, 92h, 00h, 0       ; 10h ring 0 data
        db 0FFh, 0FFh, 0, 0, 0, 0FAh, 0CFh, 0     ; 18h ring 3 code, flat 4 GB, 32-bit
        db 0FFh, 0FFh, 0, 0, 0, 0F2h, 0CFh, 0     ; 20h ring 3 data, flat 4 GB
        db 103, 0, 0, 0, 0, 89h, 00h, 0           ; 28h 386 TSS
        db 0FFh, 0FFh, 0, 0, 0, 9Ah, 40h, 0       ; 30h ring 0 code, 32-bit, 64 KB
        db 0FFh, 0FFh, 0, 0, 0, 0F2h, 40h, 0      ; 38h ring 3 data, 32-bit, 64 KB
gdt_end:
gdt_pointer:
        dw gdt_end - gdt - 1
        dd gdt
idt:
        times 6 dq 0
        dw fault6, SEL_CODE0, 8E00h, 0
        dq 0
        dw irq0, SEL_IRQ0, 8E00h, 0               ; 08h: IRQ 0
        times 4 dq 0
        dw fault13, SEL_CODE0, 8E00h, 0
        dw fault14, SEL_CODE0, 8E00h, 0
        times 30h - 15 dq 0
        dw finish, SEL_CODE0, 0EE00h, 0           ; 30h: back to real mode, from ring 3
idt_end:
idt_pointer:
        dw idt_end - idt - 1
        dd idt
real_idt:
        dw 3FFh
        dd 0

        align 4
base        dd 0
directory   dd 0
high_base   dd 0
magic       dd 5EED1234h
scratch     dd 0
reference   dd 0
count       dd 0
quiet       dd 0
mismatches  dd 0
deadline    dd 0
real_sp     dw 0
vector      dw 0
high_seen   db 0
inner_stack db 0

        align 4
tss:    times 104 db 0

        align 4
        times 512 db 0
stack3_top:
        times 256 db 0
stack0_top:

tables:
