; TICKS.COM: hooks INT 1Ch and counts its calls while the BIOS tick count at 40h:6Ch moves on
; by 37 (two seconds), polling the count through INT 1Ah. Prints "ticks ok" when the calls
; match the ticks (within 5), else the count; with any command line it prints the count.
; Unhooks and ends.
        org 100h
start:
        mov ax, 351Ch
        int 21h
        mov [old_1c], bx
        mov [old_1c + 2], es
        mov ax, 251Ch
        mov dx, hook
        int 21h
        sti
        call ticks_now
        mov si, ax
.sync:  call ticks_now          ; start at a tick boundary
        cmp ax, si
        je .sync
        mov word [count], 0
        lea si, [si + 37]
.wait:  call ticks_now
        cmp ax, si
        jb .wait
        push ds
        lds dx, [old_1c]
        mov ax, 251Ch
        int 21h
        pop ds
        mov ax, [count]
        cmp byte [80h], 0
        jne .bad
        cmp ax, 32
        jb .bad
        cmp ax, 42
        ja .bad
        mov dx, ok_text
        call print_dollar
        mov ax, 4C00h
        int 21h
.bad:   call print_decimal
        call print_crlf
        mov ax, 4C01h
        int 21h

ticks_now:                      ; AX = low word of the ticks since midnight
        push cx
        push dx
        xor ah, ah
        int 1Ah
        mov ax, dx
        pop dx
        pop cx
        ret

hook:
        inc word [cs:count]
        jmp far [cs:old_1c]

old_1c: dd 0
count:  dw 0
ok_text: db 'ticks ok', 13, 10, '$'

%include "dos.inc"
