; TSRCMD.COM: stays resident and claims the command TSRHELLO through INT 2Fh AE00h/AE01h.
; Running the command prints "TSRHELLO ran:" and the command line it was given. Other
; multiplex calls go on to the previous handler.
        org 100h
start:
        jmp install

old_2f: dd 0

handler:
        cmp ah, 0AEh
        jne .chain
        cmp al, 00h
        je .query
        cmp al, 01h
        je .run
.chain:
        jmp far [cs:old_2f]

; AE00h: DS:SI -> name (length byte, then the blank-padded name); claim TSRHELLO.
.query:
        call is_ours
        jne .chain
        mov al, 0FFh
        iret

; AE01h: run it: print the line at DS:BX (+2 past max/length bytes) and mark it done.
.run:
        call is_ours
        jne .chain
        push ax
        push bx
        push cx
        push dx
        push ds
        push bx
        push ds
        push cs
        pop ds
        mov dx, ran_text
        mov ah, 09h
        int 21h
        pop ds
        pop bx
        xor ch, ch
        mov cl, [bx + 1]            ; the line's length
        lea dx, [bx + 2]
        mov ah, 40h
        mov bx, 1
        int 21h
        push cs
        pop ds
        mov dx, crlf
        mov ah, 09h
        int 21h
        pop ds
        mov byte [si], 0            ; executed
        pop dx
        pop cx
        pop bx
        pop ax
        iret

; ZF set when DS:SI names TSRHELLO (length 8).
is_ours:
        push cx
        push si
        push di
        push es
        cmp byte [si], 8
        jne .done
        inc si
        push cs
        pop es
        mov di, our_name
        mov cx, 8
        cld
        repe cmpsb
.done:
        pop es
        pop di
        pop si
        pop cx
        ret

our_name: db 'TSRHELLO'
ran_text: db 'TSRHELLO ran:$'
crlf:   db 13, 10, '$'
resident_end:

install:
        mov ax, 352Fh
        int 21h
        mov [old_2f], bx
        mov [old_2f + 2], es
        mov ax, 252Fh
        mov dx, handler
        int 21h
        mov dx, installed_text
        mov ah, 09h
        int 21h
        mov dx, (resident_end - start + 100h + 15) / 16
        mov ax, 3100h
        int 21h

installed_text: db 'TSRHELLO installed', 13, 10, '$'
