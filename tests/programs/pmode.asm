; PMODE.COM: switches to 16-bit protected mode with its own descriptor tables, raises INT 30h
; twice through its IDT (the handler counts), goes back to real mode and prints the count;
; then enters protected mode again and raises INT 31h, which its IDT does not hold: the
; kernel must end the program rather than serve the real-mode vector.
        org 100h
        cpu 386
start:
        xor eax, eax
        mov ax, cs
        shl eax, 4
        mov [code_descriptor + 2], ax      ; base 15-0
        mov [data_descriptor + 2], ax
        shr eax, 16
        mov [code_descriptor + 4], al      ; base 23-16
        mov [data_descriptor + 4], al
        xor eax, eax
        mov ax, cs
        shl eax, 4
        add eax, gdt
        mov [gdt_pointer + 2], eax
        xor eax, eax
        mov ax, cs
        shl eax, 4
        add eax, idt
        mov [idt_pointer + 2], eax
        mov [real_cs], cs

        call enter_protected
        int 30h
        int 30h
        call leave_protected
        mov dx, text
        call print_dollar
        mov ax, [count]
        call print_decimal
        call print_crlf

        call enter_protected
        int 31h                            ; not in the IDT: the program ends here
        call leave_protected
        mov dx, survived
        call print_dollar
        mov ax, 4C00h
        int 21h

enter_protected:
        cli
        lgdt [gdt_pointer]
        lidt [idt_pointer]
        mov eax, cr0
        or al, 1
        mov cr0, eax
        jmp 08h:.protected
.protected:
        mov ax, 10h
        mov ds, ax
        mov es, ax
        mov ss, ax
        ret

leave_protected:
        mov eax, cr0
        and al, 0FEh
        mov cr0, eax
        push word [cs:real_cs]
        push .real
        retf
.real:
        mov ax, cs
        mov ds, ax
        mov es, ax
        mov ss, ax
        lidt [real_idt]
        sti
        ret

handler:
        inc word [count]
        iret

count:    dw 0
real_cs:  dw 0
text:     db 'protected-mode INT 30h calls: $'
survived: db 'INT 31h came back', 13, 10, '$'

        align 8
gdt:      dq 0
code_descriptor:                           ; 08h: 16-bit code, base = the program, 64 KB
          dw 0FFFFh, 0
          db 0, 9Ah, 0, 0
data_descriptor:                           ; 10h: 16-bit data, the same
          dw 0FFFFh, 0
          db 0, 92h, 0, 0
gdt_end:
idt:      times 30h dq 0
          dw handler, 08h                  ; INT 30h: 16-bit interrupt gate
          db 0, 86h
          dw 0
idt_end:
gdt_pointer: dw gdt_end - gdt - 1
          dd 0
idt_pointer: dw idt_end - idt - 1
          dd 0
real_idt: dw 3FFh
          dd 0

%include "dos.inc"
