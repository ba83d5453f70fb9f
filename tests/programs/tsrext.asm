; TSREXT.COM: stays resident and claims three commands through INT 2Fh AE00h/AE01h:
;   REGS     prints "cx XXXX dx XXXX" (the registers AE01h got, in hex) and marks it done;
;   ALIASED  does not run it but hands back the name ECHO and the line
;            "ECHO rewritten by the extension", which the shell then runs;
;   SMASH    overwrites the line buffer's maximum byte, an overrun the shell must not survive.
; Other multiplex calls go on to the previous handler.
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

; AE00h: DS:SI -> name (length byte, then the blank-padded name).
.query:
        push di
        call which_command
        pop di
        jc .chain
        mov al, 0FFh
        iret

; AE01h: DS:BX -> line buffer (maximum, length, text, CR), DS:SI -> name.
.run:
        push di
        call which_command
        jnc .ours
        pop di
        jmp .chain
.ours:
        push ax
        push cx
        push si
        push es
        cmp di, 1
        je .aliased
        cmp di, 2
        je .smash
        push dx                         ; REGS: print CX and DX as they came
        push cx
        push ds
        push cs
        pop ds
        mov dx, t_cx
        call print_dollar
        pop ds
        pop ax
        call print_hex4
        push ds
        push cs
        pop ds
        mov dx, t_dx
        call print_dollar
        pop ds
        pop ax
        push ax
        call print_hex4
        call print_crlf
        pop dx
        mov byte [si], 0                ; executed
        jmp .done
.aliased:
        push ds
        pop es
        mov byte [si], 4                ; the name becomes ECHO
        lea di, [si + 1]
        push ds
        push cs
        pop ds
        mov si, t_echo
        mov cx, 4
        cld
        rep movsb
        lea di, [bx + 2]                ; and the line its own text
        mov si, t_line
        mov cx, t_line_end - t_line
        rep movsb
        pop ds
        mov byte [bx + 1], t_line_end - t_line - 1
        jmp .done
.smash:
        mov byte [bx], 0
.done:
        pop es
        pop si
        pop cx
        pop ax
        pop di
        iret

; DS:SI names one of ours: carry clear and DI = its number (0 REGS, 1 ALIASED, 2 SMASH).
which_command:
        push ax
        push cx
        push si
        push es
        push cs
        pop es
        mov ax, 0
        mov di, names
.next:
        mov cl, [es:di]
        test cl, cl
        jz .none
        xor ch, ch
        pop es
        pop si
        push si
        push es
        push di
        push cs
        pop es
        cmp [si], cl
        jne .differs
        inc si
        inc di
        cld
        repe cmpsb
.differs:
        pop di
        je .found
        mov cl, [es:di]
        xor ch, ch
        add di, cx
        inc di
        inc ax
        jmp .next
.found:
        mov di, ax
        clc
        jmp .out
.none:
        stc
.out:
        pop es
        pop si
        pop cx
        pop ax
        ret

names:  db 4, 'REGS', 7, 'ALIASED', 5, 'SMASH', 0
t_cx:   db 'cx $'
t_dx:   db ' dx $'
t_echo: db 'ECHO'
t_line: db 'ECHO rewritten by the extension', 13
t_line_end:

%include "dos.inc"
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

installed_text: db 'TSREXT installed', 13, 10, '$'
