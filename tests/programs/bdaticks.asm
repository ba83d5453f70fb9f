; BDATICKS.COM: waits, reading nothing but memory, until the BIOS tick count at 40h:6Ch has
; moved on by 3 (about a sixth of a second), then prints "ticks moved" and ends. The count must
; move while a program makes no call at all.
        org 100h
start:
        mov ax, 40h
        mov es, ax
        mov bx, [es:6Ch]
.wait:  mov ax, [es:6Ch]
        sub ax, bx
        cmp ax, 3
        jb .wait
        mov dx, moved
        mov ah, 09h
        int 21h
        mov ax, 4C00h
        int 21h

moved   db "ticks moved", 13, 10, "$"
