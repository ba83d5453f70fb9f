; SPIN.COM: prints "spinning" and loops without calling DOS, so only a host interrupt ends it.
        org 100h
start:
        mov dx, text
        mov ah, 09h
        int 21h
.again:
        jmp .again

text:   db 'spinning', 13, 10, '$'
