; RUNCMD.COM: "RUNCMD PATH ARGS" shrinks itself, EXECs PATH with " ARGS" as its command tail
; and the FCBs parsed from it, prints "exit N kind K" and ends with the child's exit code.
; An EXEC error prints "exec error N" and ends with 255.
        org 100h
start:
        mov sp, stack_top
        mov ah, 4Ah                ; keep only what this program needs
        mov bx, (end_of_program - start + 100h + 15) / 16
        int 21h
        mov si, 81h
.skip:
        cmp byte [si], ' '
        jne .path
        inc si
        jmp .skip
.path:
        mov di, path
.copy_path:
        mov al, [si]
        cmp al, ' '
        je .path_done
        cmp al, 13
        je .path_done
        mov [di], al
        inc si
        inc di
        jmp .copy_path
.path_done:
        mov byte [di], 0
        mov di, tail + 1            ; the rest, with its leading blank, is the child's tail
        xor cx, cx
.copy_tail:
        mov al, [si]
        cmp al, 13
        je .tail_done
        mov [di], al
        inc si
        inc di
        inc cx
        jmp .copy_tail
.tail_done:
        mov byte [di], 13
        mov [tail], cl
        mov si, tail + 1
        mov di, fcb1
        mov ax, 2901h
        int 21h
        mov di, fcb2
        mov ax, 2901h
        int 21h
        mov [block + 4], cs
        mov [block + 8], cs
        mov [block + 12], cs
        mov ax, 4B00h
        mov dx, path
        mov bx, block
        int 21h
        jc .error
        mov ah, 4Dh
        int 21h
        mov [result], ax
        mov dx, exit_label
        call print_dollar
        xor ah, ah
        call print_decimal
        mov dx, kind_label
        call print_dollar
        mov al, [result + 1]
        xor ah, ah
        call print_decimal
        call print_crlf
        mov al, [result]
        mov ah, 4Ch
        int 21h
.error:
        push ax
        mov dx, error_label
        call print_dollar
        pop ax
        call print_decimal
        call print_crlf
        mov ax, 4CFFh
        int 21h

exit_label: db 'exit $'
kind_label: db ' kind $'
error_label: db 'exec error $'
result: dw 0
block:  dw 0
        dw tail, 0
        dw fcb1, 0
        dw fcb2, 0

%include "dos.inc"

path:   times 80 db 0
tail:   times 130 db 0
fcb1:   times 37 db 0
fcb2:   times 37 db 0
        times 256 db 0
stack_top:
end_of_program:
