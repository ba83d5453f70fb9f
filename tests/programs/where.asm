; WHERE.COM: prints where DOS loaded it: "psp XXXX size YYYY env ZZZZ", its PSP segment, the
; size of its memory block in paragraphs and its environment segment, all in hex; ends with 0.
        org 100h
start:
        mov dx, t_psp
        call print_dollar
        mov ax, cs
        call print_hex4
        mov dx, t_size
        call print_dollar
        mov ax, cs
        dec ax
        mov es, ax
        mov ax, [es:3]
        call print_hex4
        mov dx, t_env
        call print_dollar
        mov ax, [2Ch]
        call print_hex4
        mov dx, t_crlf
        call print_dollar
        mov ax, 4C00h
        int 21h

t_psp   db "psp $"
t_size  db " size $"
t_env   db " env $"
t_crlf  db 13, 10, "$"

%include "dos.inc"
