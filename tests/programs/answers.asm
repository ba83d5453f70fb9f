; ANSWERS.COM: DOS answers that are 0 must reach the registers too. Each call starts with its
; answer registers at FFFFh and prints them: the time (CX, DX) and an interrupt vector set to
; 1234h:0000h (ES, BX).
        org 100h
        cpu 386
start:
        mov cx, 0FFFFh
        mov dx, 0FFFFh
        mov ah, 2Ch
        int 21h
        mov al, 2Ch
        call show
        push ds
        mov ax, 1234h
        mov ds, ax
        xor dx, dx
        mov ax, 2560h
        int 21h
        pop ds
        mov bx, 0FFFFh
        mov es, bx
        mov ax, 3560h
        int 21h
        mov cx, es
        xchg bx, cx                 ; shown as segment, offset
        mov dx, cx
        mov cx, bx
        mov al, 35h
        call show
        mov ax, 4C00h
        int 21h

; show: AL = function, then CX and DX in hex.
show:
        push dx
        push cx
        xor ah, ah
        call print_hex4
        mov dl, ' '
        mov ah, 02h
        int 21h
        pop ax
        call print_hex4
        mov dl, ' '
        mov ah, 02h
        int 21h
        pop ax
        call print_hex4
        jmp print_crlf

%include "dos.inc"
