; F4STOP.COM: with INT 1Ch hooked (so the timer stops the CPU at block starts) it spins with
; interrupts off for four BIOS ticks in a loop whose first instruction follows a byte F4h
; behind a jump; a stop there is no HLT. Prints "no halt" and ends.
        org 100h
start:
        mov ax, 351Ch
        int 21h
        mov [previous], bx
        mov [previous + 2], es
        mov dx, tick
        mov ax, 251Ch
        int 21h
        mov ax, 40h
        mov es, ax
        cli
        mov bx, [es:6Ch]
        add bx, 4
        jmp short .spin
        db 0F4h
.spin:
        mov ax, [es:6Ch]
        cmp ax, bx
        jb .spin
        sti
        push ds
        lds dx, [previous]
        mov ax, 251Ch
        int 21h
        pop ds
        mov dx, text
        call print_dollar
        mov ax, 4C00h
        int 21h

tick:
        iret

previous dd 0
text db "no halt", 13, 10, "$"

%include "dos.inc"
