; RAWFAULT.COM: enters protected mode by itself (its own GDT, IDT, TSS and page tables, no
; DPMI host asked), drops to ring 3 and faults there: "RAWFAULT G" loads a selector beyond
; the GDT, "RAWFAULT P" reads an unmapped page, "RAWFAULT U" executes an invalid opcode. Its
; ring 0 handler notes the exception, goes back to real mode and prints it; the exit code is
; the exception number. "RAWFAULT N" faults with an empty IDT, which the CPU cannot deliver.
        cpu 386
        org 100h

SEL_CODE0 equ 08h
SEL_DATA0 equ 10h
SEL_CODE3 equ 18h | 3
SEL_DATA3 equ 20h | 3
SEL_TSS   equ 28h
SEL_FLAT3 equ 30h | 3

start:
        cld
        mov [real_cs], cs
        ; Bases of the segments that cover this program: its linear address.
        xor eax, eax
        mov ax, cs
        shl eax, 4
        mov [base], eax
        mov ebx, eax
        mov di, gdt + 08h
        call set_base
        mov di, gdt + 10h
        call set_base
        mov di, gdt + 18h
        call set_base
        mov di, gdt + 20h
        call set_base
        mov ebx, eax
        add ebx, tss
        mov di, gdt + 28h
        call set_base
        add [gdt_pointer + 2], eax
        add [idt_pointer + 2], eax
        mov dword [tss + 4], stack0_top   ; ESP0
        mov dword [tss + 8], SEL_DATA0    ; SS0
        ; Page tables on the next 4 KB boundaries: the first 4 MB mapped one to one, for ring 3.
        mov ebx, eax
        add ebx, tables + 0FFFh
        and ebx, 0FFFFF000h
        mov [directory], ebx
        mov edi, ebx
        sub edi, eax              ; offset of the directory in this segment
        lea edx, [ebx + 1000h]
        or dl, 7
        mov [di], edx
        mov cx, 1023
        lea si, [di + 4]
.clear:
        mov dword [si], 0
        add si, 4
        loop .clear
        add di, 1000h
        mov edx, 7
        mov cx, 1024
.map:
        mov [di], edx
        add edx, 1000h
        add di, 4
        loop .map
        mov al, [82h]
        mov [which], al
        cmp al, 'N'
        jne .with_idt
        mov word [idt_pointer], 0
.with_idt:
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
        ; Ring 3: a far return to its code with its stack.
        push word SEL_DATA3
        push word stack3_top
        push word SEL_CODE3
        push word ring3
        retf

ring3:
        mov ax, SEL_DATA3
        mov ds, ax
        cmp byte [which], 'G'
        je .selector
        cmp byte [which], 'P'
        je .page
        ud2
.selector:
        mov ax, 0F8h | 3
        mov es, ax
        jmp .selector
.page:
        mov ax, SEL_FLAT3
        mov es, ax
        mov ebx, 400000h
        mov al, [es:ebx]
        jmp .page

; The handlers (386 gates): the number pushed, then the CPU's error code (or 0).
fault6:
        push dword 0
        push dword 6
        jmp fault_common
fault13:
        push dword 13
        jmp fault_common
fault14:
        push dword 14
fault_common:
        mov ax, SEL_DATA0
        mov ds, ax
        mov bp, sp
        mov eax, [bp]
        mov [vector], ax
        mov eax, [bp + 4]
        mov [error], ax
        mov eax, [bp + 12]
        mov [from_cs], ax
        mov eax, cr2
        mov [fault_address], eax
        ; Back to real mode: paging and protection off, this program's segment again.
        mov ax, SEL_DATA0
        mov es, ax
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
        mov dx, text_exception
        call print_dollar
        mov ax, [vector]
        call print_decimal
        mov dx, text_error
        call print_dollar
        mov ax, [error]
        call print_decimal
        mov dx, text_ring
        call print_dollar
        mov ax, [from_cs]
        and ax, 3
        call print_decimal
        cmp word [vector], 14
        jne .done
        mov dx, text_address
        call print_dollar
        mov ax, [fault_address + 2]
        call print_decimal
        mov dx, text_times
        call print_dollar
        mov ax, [fault_address]
        call print_decimal
.done:
        call print_crlf
        mov al, [vector]
        mov ah, 4Ch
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

%include "dos.inc"

text_exception db "exception $"
text_error     db " error $"
text_ring      db " from ring $"
text_address   db " address $"
text_times     db "*65536+$"

        align 8
gdt:
        dq 0
        db 0FFh, 0FFh, 0, 0, 0, 9Ah, 00h, 0       ; 08h ring 0 code, 16-bit, 64 KB
        db 0FFh, 0FFh, 0, 0, 0, 92h, 00h, 0       ; 10h ring 0 data
        db 0FFh, 0FFh, 0, 0, 0, 0FAh, 00h, 0      ; 18h ring 3 code
        db 0FFh, 0FFh, 0, 0, 0, 0F2h, 00h, 0      ; 20h ring 3 data
        db 103, 0, 0, 0, 0, 89h, 00h, 0           ; 28h 386 TSS
        db 0FFh, 0FFh, 0, 0, 0, 0F2h, 0CFh, 0     ; 30h ring 3 data, flat 4 GB
gdt_end:
gdt_pointer:
        dw gdt_end - gdt - 1
        dd gdt
idt:
        times 6 dq 0
        dw fault6, SEL_CODE0, 8E00h, 0
        times 6 dq 0
        dw fault13, SEL_CODE0, 8E00h, 0
        dw fault14, SEL_CODE0, 8E00h, 0
idt_end:
idt_pointer:
        dw idt_end - idt - 1
        dd idt
real_idt:
        dw 3FFh
        dd 0

base          dd 0
directory     dd 0
fault_address dd 0
real_sp       dw 0
vector        dw 0
error         dw 0
from_cs       dw 0
which         db 0

        align 4
tss:    times 104 db 0

        align 2
        times 256 db 0
stack3_top:
        times 256 db 0
stack0_top:

tables:
