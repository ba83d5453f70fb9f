; OUTSIDE.COM: prints "before", then reads a dword at 3.75 GB through a
; 32-bit address, which the machine does not have.
        cpu 386
        org 100h
start:
        mov dx, text
        mov ah, 09h
        int 21h
        xor ax, ax
        mov ds, ax
        mov ebx, 0F0000000h
        mov eax, [ebx]
        mov ax, 4C00h
        int 21h

text:   db 'before', 13, 10, '$'
