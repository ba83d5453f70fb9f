; TSRTICK.COM: stays resident with a handler on INT 1Ch that counts the ticks and chains to
; the previous one, as clocks and screen savers do; it prints nothing. With it in memory the
; timer is hooked for every program after it, protected-mode ones included.
        org 100h
start:
        jmp install

tick:
        inc word [cs:count]
        jmp far [cs:previous]

previous dd 0
count dw 0

install:
        mov ax, 351Ch
        int 21h
        mov [previous], bx
        mov [previous + 2], es
        mov dx, tick
        mov ax, 251Ch
        int 21h
        mov dx, (install - start + 100h + 15) / 16
        mov ax, 3100h
        int 21h
