; HOOK2F.COM: leaves INT 2Fh hooked into its own memory. "HOOK2F H" hooks a handler that chains
; on and ends without unhooking; "HOOK2F F" fills its memory with invalid opcodes and ends (what
; reuse of that memory looks like); "HOOK2F R" stays resident with a hook that faults.
        org 100h
start:
        mov si, 81h
.blank:
        lodsb
        cmp al, ' '
        je .blank
        cmp al, 'F'
        je fill
        mov ax, 352Fh
        int 21h
        mov [old_2f], bx
        mov [old_2f + 2], es
        mov dx, chain
        cmp byte [si - 1], 'R'
        jne .hook
        mov dx, broken
.hook:
        mov ax, 252Fh
        int 21h
        cmp byte [si - 1], 'R'
        je .resident
        mov ax, 4C00h
        int 21h
.resident:
        mov dx, (end_of_program - start + 100h + 15) / 16
        mov ax, 3100h
        int 21h

fill:
        mov di, 100h + (end_of_program - start)
        mov cx, 0F000h
        sub cx, di
        mov al, 0FFh                    ; FF FF: an invalid instruction
        rep stosb
        mov ax, 4C00h
        int 21h

chain:
        jmp far [cs:old_2f]
broken:
        db 0FFh, 0FFh

old_2f: dd 0
end_of_program:
