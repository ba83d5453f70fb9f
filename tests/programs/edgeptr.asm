; EDGEPTR.COM: hands the kernel buffers, names and records at the very end of the address space
; (FFFF:FFF0, 32 bytes before it ends) and prints each call's answer as "name=AX" or "name=Ennnn"
; for an error; reads A.TXT (at least 32 bytes) into that place first. Ends by pointing its
; handle table past the end, so its calls and its exit have to cope with that too.
        org 100h
EDGE    equ 0FFF0h
start:
        mov ax, 3D00h
        mov dx, a_name
        int 21h
        mov bx, ax
        push ds
        mov ax, 0FFFFh
        mov ds, ax
        mov dx, EDGE
        mov cx, 0FFFFh
        mov ah, 3Fh                     ; a read of 64 KB: only 32 bytes are there
        int 21h
        pop ds
        mov si, t_read
        call report
        mov ah, 3Eh
        int 21h

        mov si, t_write                 ; writing the same 64 KB gives the 32 bytes back
        push ds
        mov ax, 0FFFFh
        mov ds, ax
        mov dx, EDGE
        mov cx, 0FFFFh
        mov bx, 1
        mov ah, 40h
        int 21h
        pop ds
        call report

        push ds                         ; no '$' before the end: the text stops there
        mov ax, 0FFFFh
        mov ds, ax
        mov dx, EDGE
        mov ah, 09h
        int 21h
        pop ds
        call print_crlf

        push ds                         ; a name with no NUL before the end
        mov ax, 0FFFFh
        mov ds, ax
        mov dx, EDGE
        mov ax, 3D00h
        int 21h
        pop ds
        mov si, t_open
        call report

        push ds
        mov ax, 0FFFFh
        mov ds, ax
        mov si, 0FFFFh                  ; a 64-byte answer in the last byte
        mov ah, 47h
        xor dl, dl
        int 21h
        mov dx, EDGE                    ; the 34-byte country block
        mov ax, 3800h
        int 21h
        pop ds
        mov si, t_cwd
        call report

        push es
        mov ax, 0FFFFh
        mov es, ax
        mov di, 0FFFFh
        mov cx, 0FFFFh
        mov ax, 6501h
        mov bx, 0FFFFh
        mov dx, 0FFFFh
        int 21h
        pop es
        mov ax, cx
        mov si, t_country
        call report

        push ds                         ; the DTA in the last byte, then a search
        mov ax, 0FFFFh
        mov ds, ax
        mov dx, 0FFFFh
        mov ah, 1Ah
        int 21h
        pop ds
        mov dx, a_name
        mov cx, 0
        mov ah, 4Eh
        int 21h
        mov si, t_find
        call report

        push ds                         ; an FCB there (its name is the file's text)
        mov ax, 0FFFFh
        mov ds, ax
        mov dx, EDGE
        mov ah, 0Fh
        int 21h
        mov si, EDGE                    ; a name parsed from there into an FCB there
        push ds
        pop es
        mov di, EDGE
        mov ax, 2901h
        int 21h
        pop ds
        push ds
        pop es
        xor ah, ah
        mov si, t_fcb
        call report

        push es                         ; EXEC with its parameter block in the last byte
        mov ax, 0FFFFh
        mov es, ax
        mov bx, 0FFFFh
        mov dx, tiny_name
        mov ax, 4B00h
        int 21h
        pop es
        mov si, t_exec
        call report

        mov word [32h], 0FFFFh          ; a handle table of 64 K entries at FFFF:FFFF
        mov word [34h], 0FFFFh
        mov word [36h], 0FFFFh
        mov bx, 200
        mov ah, 3Eh
        int 21h
        pushf
        push ax
        mov word [32h], 20              ; the table back, to print
        mov word [34h], 18h
        mov [36h], cs
        pop ax
        popf
        mov si, t_close
        call report
        mov word [32h], 0FFFFh          ; and the exit with it gone
        mov word [34h], 0FFFFh
        mov word [36h], 0FFFFh
        mov ax, 4C00h
        int 21h

; report: SI = "name=" text ('$'); the answer of the call before (carry, AX).
report:
        pushf
        push ax
        push dx
        mov dx, si
        call print_dollar
        pop dx
        pop ax
        popf
        jnc .number
        push ax
        mov dl, 'E'
        mov ah, 02h
        int 21h
        pop ax
.number:
        call print_decimal
        call print_crlf
        ret

%include "dos.inc"

a_name:    db 'A.TXT', 0
tiny_name: db 'TINY.COM', 0
t_read:    db 'read=$'
t_write:   db 13, 10, 'write=$'
t_open:    db 'open=$'
t_cwd:     db 'cwd=$'
t_country: db 'country=$'
t_find:    db 'find=$'
t_exec:    db 'exec=$'
t_fcb:     db 'fcb=$'
t_close:   db 'close=$'
