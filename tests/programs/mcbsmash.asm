; MCBSMASH.COM: shrinks its block to 4 KB and overwrites the memory control block that follows
; it (signature and size), as a program with a runaway buffer does, then ends.
        org 100h
        mov ah, 4Ah
        mov bx, 100h
        push cs
        pop es
        int 21h
        mov ax, cs
        add ax, 100h                    ; the header right after the 4 KB
        mov es, ax
        mov byte [es:0], 'X'
        mov word [es:3], 1234h
        mov ax, 4C00h
        int 21h
