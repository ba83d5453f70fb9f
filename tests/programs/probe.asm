; PROBE.COM: probes INT 21h services and prints one "name value" line each: the version,
; whether PSP, DTA and stack are where DOS puts them, an unknown function's answer, the
; kernel-swap query, 59h after a failed open, the multiplex AE00h answer, a memory block
; round trip, and the program's own path from the environment.
        org 100h
start:
        mov ah, 30h                 ; version
        int 21h
        mov dx, t_version
        call print_dollar
        push ax
        xor ah, ah
        call print_decimal
        mov dl, '.'
        mov ah, 02h
        int 21h
        pop ax
        mov al, ah
        xor ah, ah
        call print_decimal
        call print_crlf

        mov ah, 62h                 ; PSP = CS
        int 21h
        mov dx, t_psp
        call print_dollar
        mov ax, cs
        sub ax, bx
        call print_decimal
        call print_crlf

        mov ah, 2Fh                 ; DTA = PSP:0080
        int 21h
        mov dx, t_dta
        call print_dollar
        mov ax, bx
        call print_hex4
        call print_crlf

        mov dx, t_stack             ; SP at the top, a zero word there
        call print_dollar
        mov ax, sp
        call print_hex4
        mov dl, ' '
        mov ah, 02h
        int 21h
        mov bx, sp
        mov ax, [bx]
        call print_decimal
        call print_crlf

        mov ah, 0EEh                ; unknown function: carry, AX = 1
        stc
        clc
        int 21h
        mov dx, t_unknown
        call print_carry_ax

        mov ax, 4BFEh               ; kernel-swap query: not offered
        mov dx, 'NV'
        clc
        int 21h
        mov dx, t_swap
        call print_carry_ax

        mov ax, 3D00h               ; failed open, then 59h
        mov dx, missing
        int 21h
        mov ah, 59h
        xor bx, bx
        int 21h
        mov dx, t_extended
        call print_dollar
        call print_decimal
        mov dl, ' '
        mov ah, 02h
        int 21h
        mov al, bh
        xor ah, ah
        call print_decimal
        call print_crlf

        mov ax, 0AE00h              ; multiplex installed-command query: not claimed
        mov dx, 0FFFFh
        int 2Fh
        mov dx, t_multiplex
        call print_dollar
        xor ah, ah
        call print_decimal
        call print_crlf

        mov ah, 4Ah                 ; shrink, allocate 16 paragraphs, free them
        mov bx, 1000h
        int 21h
        mov ah, 48h
        mov bx, 16
        int 21h
        mov dx, t_memory
        jc .no_memory
        mov es, ax
        mov ah, 49h
        int 21h
        mov ax, 0
.no_memory:
        call print_carry_ax

        mov dx, t_path              ; the environment's trailer
        call print_dollar
        mov es, [2Ch]
        xor di, di
.variable:
        cmp byte [es:di], 0
        je .end_of_variables
.skip:
        inc di
        cmp byte [es:di - 1], 0
        jne .skip
        jmp .variable
.end_of_variables:
        add di, 3                   ; the closing NUL and the count word
.path_char:
        mov dl, [es:di]
        test dl, dl
        jz .path_done
        mov ah, 02h
        int 21h
        inc di
        jmp .path_char
.path_done:
        call print_crlf
        mov ax, 4C00h
        int 21h

; print_carry_ax: DX = label; prints the label, the carry flag (0/1) and AX.
print_carry_ax:
        pushf
        push ax
        call print_dollar
        pop ax
        popf
        push ax
        mov al, 0
        adc al, 0
        xor ah, ah
        call print_decimal
        mov dl, ' '
        mov ah, 02h
        int 21h
        pop ax
        call print_decimal
        call print_crlf
        ret

t_version: db 'version $'
t_psp: db 'psp-cs $'
t_dta: db 'dta $'
t_stack: db 'stack $'
t_unknown: db 'unknown $'
t_swap: db 'swap $'
t_extended: db 'extended $'
t_multiplex: db 'multiplex $'
t_memory: db 'memory $'
t_path: db 'path $'
missing: db 'NOSUCH.TXT', 0

%include "dos.inc"
