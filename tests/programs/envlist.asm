; ENVLIST.COM: prints each string of its environment block on a line of its own, then
; "program " and the path DOS put behind the strings; ends with 0.
        org 100h
start:
        mov ds, [2Ch]
        xor si, si
.string:
        cmp byte [si], 0
        je .strings_done
.char:
        lodsb
        test al, al
        jz .line_end
        mov dl, al
        mov ah, 02h
        int 21h
        jmp .char
.line_end:
        call print_crlf
        jmp .string
.strings_done:
        add si, 3                   ; the NUL that ends the strings, then the count word
        push ds
        push cs
        pop ds
        mov dx, t_program
        call print_dollar
        pop ds
.path:
        lodsb
        test al, al
        jz .done
        mov dl, al
        mov ah, 02h
        int 21h
        jmp .path
.done:
        call print_crlf
        mov ax, 4C00h
        int 21h

t_program: db 'program $'

%include "dos.inc"
