; CLKLOOP.COM: N thousand times (its command line, default 1000) INT 21h 2Ch, get the time,
; then ends with code 0. Used to time the interrupt round trip.
        org 100h
start:
        mov si, 81h
        call parse_decimal
        test ax, ax
        jnz .have
        mov ax, 1000
.have:
        mov bp, ax
.outer:
        mov di, 1000
.inner:
        mov ah, 2Ch
        int 21h
        dec di
        jnz .inner
        dec bp
        jnz .outer
        mov ax, 4C00h
        int 21h

%include "dos.inc"
