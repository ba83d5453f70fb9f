; WILD.COM: prints "jumping" and jumps far into the interrupt vector table.
        org 100h
        mov dx, text
        mov ah, 09h
        int 21h
        jmp 0000h:0010h
text:   db 'jumping', 13, 10, '$'
