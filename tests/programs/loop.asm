; LOOP.COM: prints "looping" and asks for input status until Ctrl-C ends it (through INT 23h).
        org 100h
start:
        mov dx, text
        call print_dollar
.again:
        mov ah, 0Bh
        int 21h
        jmp .again

text:   db 'looping', 13, 10, '$'

%include "dos.inc"
