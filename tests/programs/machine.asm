; MACHINE.COM: prints what a program finds out about the machine: CR0 and SMSW (ET set), the
; FPU's answers to FNINIT/FNSTSW/FNSTCW, the equipment word, the model byte and ROM date.
        org 100h
        cpu 386
start:
        mov eax, cr0
        call print_hex4
        call space
        smsw ax
        call print_hex4
        call space
        mov word [word_out], 0FFFFh
        fninit
        fnstsw [word_out]
        mov ax, [word_out]
        call print_hex4
        call space
        fnstcw [word_out]
        mov ax, [word_out]
        call print_hex4
        call space
        int 11h
        call print_hex4
        call space
        push ds
        mov ax, 0F000h
        mov ds, ax
        mov al, [0FFFEh]
        xor ah, ah
        call print_hex4
        call space
        mov dx, 0FFF5h
        mov cx, 8
        call write_bytes
        pop ds
        call print_crlf
        mov ax, 4C00h
        int 21h

space:
        push ax
        push dx
        mov ah, 02h
        mov dl, ' '
        int 21h
        pop dx
        pop ax
        ret

word_out: dw 0

%include "dos.inc"
