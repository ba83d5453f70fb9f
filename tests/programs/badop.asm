; BADOP.COM: prints "before" and then runs an invalid opcode.
        org 100h
start:
        mov dx, text
        mov ah, 09h
        int 21h
        db 0Fh, 0FFh
        mov ax, 4C00h
        int 21h

text:   db 'before', 13, 10, '$'
