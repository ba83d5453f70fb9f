; READA.COM: opens A:\FILE.TXT on a drive without a disk; prints "open error N" (or the
; first bytes when it opens) and ends with the error code.
        org 100h
start:
        mov ax, 3D00h
        mov dx, name
        int 21h
        jc .error
        mov bx, ax
        mov ah, 3Fh
        mov cx, 16
        mov dx, buffer
        int 21h
        mov cx, ax
        mov dx, buffer
        call write_bytes
        call print_crlf
        mov ax, 4C00h
        int 21h
.error:
        push ax
        mov dx, error_label
        call print_dollar
        pop ax
        call print_decimal
        call print_crlf
        mov ah, 4Ch
        int 21h

name:   db 'A:\FILE.TXT', 0
error_label: db 'open error $'
buffer: times 16 db 0

%include "dos.inc"
