; ARGS.COM: prints its command tail (length and text) and the two FCBs DOS parsed from it.
        org 100h
start:
        mov dx, tail_label
        call print_dollar
        xor ah, ah
        mov al, [80h]
        call print_decimal
        mov dx, open_bracket
        call print_dollar
        xor ch, ch
        mov cl, [80h]
        cmp cl, 127
        jbe .length_ok
        mov cl, 127
.length_ok:
        mov dx, 81h
        call write_bytes
        mov dx, close_bracket
        call print_dollar
        mov dx, fcb1_label
        call print_dollar
        mov si, 5Ch
        call print_fcb
        mov dx, fcb2_label
        call print_dollar
        mov si, 6Ch
        call print_fcb
        mov ax, 4C00h
        int 21h

; print_fcb: SI = FCB; prints "D:NAME    EXT" with the drive as a number.
print_fcb:
        mov al, [si]
        xor ah, ah
        call print_decimal
        mov dl, ':'
        mov ah, 02h
        int 21h
        lea dx, [si + 1]
        mov cx, 11
        call write_bytes
        call print_crlf
        ret

tail_label: db 'tail $'
open_bracket: db ' [$'
close_bracket: db ']', 13, 10, '$'
fcb1_label: db 'fcb1 $'
fcb2_label: db 'fcb2 $'

%include "dos.inc"
