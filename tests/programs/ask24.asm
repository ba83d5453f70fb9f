; ASK24.COM: "ASK24 FLAGS DRIVE CODE HEADER" calls the INT 24h handler directly with AH = FLAGS,
; AL = DRIVE, DI = CODE (decimal numbers) and BP:SI at a device header: HEADER 0 a block
; device, 1 a character device named "AB", 01h, "CD" and three NULs. Prints "answer N" with
; the AL it got back, then "registers kept" or "registers changed" (every other register,
; AH included, must come back as it went in); ends with the answer.
        org 100h
start:
        mov si, 81h
        call parse_decimal
        mov [flags], al
        call parse_decimal
        mov [drive], al
        call parse_decimal
        mov [code], ax
        call parse_decimal
        mov word [header], block_header
        test ax, ax
        jz .call
        mov word [header], char_header
.call:
        mov ah, [flags]
        mov al, [drive]
        mov di, [code]
        mov si, [header]
        mov bp, cs
        mov bx, 1234h
        mov cx, 5678h
        mov dx, 9ABCh
        push cs
        pop es
        int 24h
        mov [answer], al
        mov [seen_ds], ds
        push cs
        pop ds
        mov byte [kept], 0
        cmp ah, [flags]
        jne .checked
        cmp di, [code]
        jne .checked
        cmp si, [header]
        jne .checked
        mov ax, cs
        cmp bp, ax
        jne .checked
        cmp [seen_ds], ax
        jne .checked
        mov ax, es
        cmp ax, [seen_ds]
        jne .checked
        cmp bx, 1234h
        jne .checked
        cmp cx, 5678h
        jne .checked
        cmp dx, 9ABCh
        jne .checked
        mov byte [kept], 1
.checked:
        mov dx, t_answer
        call print_dollar
        xor ah, ah
        mov al, [answer]
        call print_decimal
        call print_crlf
        mov dx, t_kept
        cmp byte [kept], 0
        jne .report
        mov dx, t_changed
.report:
        call print_dollar
        mov ah, 4Ch
        mov al, [answer]
        int 21h

flags:   db 0
drive:   db 0
code:    dw 0
header:  dw 0
answer:  db 0
kept:    db 0
seen_ds: dw 0

block_header:
        dd -1
        dw 0000h                    ; attribute: a block device
        dw 0, 0
        db 1, 0, 0, 0, 0, 0, 0, 0
char_header:
        dd -1
        dw 8000h                    ; attribute: a character device
        dw 0, 0
        db 'AB', 1, 'CD', 0, 0, 0

t_answer:  db 'answer $'
t_kept:    db 'registers kept', 13, 10, '$'
t_changed: db 'registers changed', 13, 10, '$'

%include "dos.inc"
