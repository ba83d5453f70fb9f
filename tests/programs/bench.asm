; BENCH.COM: N times (its command line, default 1000) an inner loop of 65536 rounds of
; four instructions, then ends with code 0. Used to count instructions per second.
        org 100h
start:
        mov si, 81h
        call parse_decimal
        test ax, ax
        jnz .have
        mov ax, 1000
.have:
        mov dx, ax
.outer:
        xor cx, cx
.inner:
        add ax, bx
        inc bx
        dec cx
        jnz .inner
        dec dx
        jnz .outer
        mov ax, 4C00h
        int 21h

%include "dos.inc"
