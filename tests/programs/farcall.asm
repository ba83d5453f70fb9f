; FARCALL.COM: far calls and returns in real mode with 16- and 32-bit operands; each line shows
; the return address the routine found on the stack and whether SP came back unchanged.
        cpu 386
        org 100h
start:
        mov [target + 2], cs
        mov [target32 + 4], cs
        mov dx, text16
        call print_dollar
        mov bx, sp
        call far [target]
after16:
        sub bx, sp
        mov si, after16
        call report
        mov dx, text32
        call print_dollar
        mov bx, sp
        call far dword [target32]
after32:
        sub bx, sp
        mov si, after32
        call report
        mov ax, 4C00h
        int 21h

; AX = the offset pushed (SI the right one), CX = 1 when the segment pushed was CS, BX = how
; far SP moved over the call and return
report:
        mov dl, 'o'
        cmp ax, si
        je .offset
        mov dl, 'x'
.offset:
        mov ah, 02h
        int 21h
        mov dl, 's'
        cmp cx, 1
        je .segment
        mov dl, 'x'
.segment:
        int 21h
        mov dl, '='
        test bx, bx
        jz .stack
        mov dl, 'x'
.stack:
        int 21h
        jmp print_crlf

routine16:
        mov bp, sp
        mov ax, [bp]
        xor cx, cx
        mov dx, cs
        cmp [bp + 2], dx
        jne .done
        inc cx
.done:
        retf

routine32:
        mov bp, sp
        mov ax, [bp]
        xor cx, cx
        cmp word [bp + 2], 0            ; the high half of EIP
        jne .done
        mov dx, cs
        cmp [bp + 4], dx
        jne .done
        inc cx
.done:
        o32 retf

target:         dw routine16, 0
target32:       dd routine32
                dw 0
text16:         db 'far call 16: $'
text32:         db 'far call 32: $'

%include "dos.inc"
