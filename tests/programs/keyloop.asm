; KEYLOOP.COM: prints "waiting", takes one key without echo (07h, which does not look for
; Ctrl-C), then asks for input status until Ctrl-C ends it through INT 23h. The key typed
; ahead of the Ctrl-C keeps the shell from taking the Ctrl-C before the program runs.
        org 100h
start:
        mov dx, text
        call print_dollar
        mov ah, 07h
        int 21h
.again:
        mov ah, 0Bh
        int 21h
        jmp .again

text:   db 'waiting', 13, 10, '$'

%include "dos.inc"
