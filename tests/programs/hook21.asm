; HOOK21.COM: hooks INT 21h, counts the 09h calls it passes on to the old handler (chaining
; through a far call with the flags pushed), prints three lines, unhooks, and ends with the
; count as its exit code (3 when chaining works).
        org 100h
start:
        mov ax, 3521h
        int 21h
        mov [old_21], bx
        mov [old_21 + 2], es
        mov ax, 2521h
        mov dx, hook
        int 21h
        mov cx, 3
.print:
        mov dx, line
        mov ah, 09h
        int 21h
        loop .print
        push ds
        lds dx, [old_21]
        mov ax, 2521h
        int 21h
        pop ds
        mov al, [count]
        mov ah, 4Ch
        int 21h

hook:
        cmp ah, 09h
        jne .pass
        inc byte [cs:count]
        pushf
        call far [cs:old_21]
        iret
.pass:
        jmp far [cs:old_21]

old_21: dd 0
count:  db 0
line:   db 'chained', 13, 10, '$'
