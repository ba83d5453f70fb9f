; BITSCAN.COM: BSF, BSR and LZCNT with 32- and 16-bit operands over a table of sources, zero
; among them: per source the destination after each (preset, so that a zero source shows it is
; left alone) and the flag each defines (ZF for BSF and BSR, CF for LZCNT).
        org 100h
start:
        mov si, sources
.next:
        cmp si, sources_end
        jae .done
        mov eax, [si]
        call print_hex8
        ; 32-bit operands
        mov edx, 0AAAAAAAAh
        bsf edx, eax
        call print_result32_zf
        mov edx, 0AAAAAAAAh
        bsr edx, eax
        call print_result32_zf
        mov edx, 0AAAAAAAAh
        lzcnt edx, eax
        call print_result32_cf
        ; 16-bit operands on the low word
        mov edx, 0AAAA5555h
        bsf dx, ax
        call print_result16_zf
        mov edx, 0AAAA5555h
        bsr dx, ax
        call print_result16_zf
        mov edx, 0AAAA5555h
        lzcnt dx, ax
        call print_result16_cf
        call print_crlf
        add si, 4
        jmp .next
.done:
        mov ax, 4C00h
        int 21h

; print_result32_zf / _cf: a blank, EDX in hex, '/', the flag (kept from the instruction).
print_result32_zf:
        pushf
        call print_space
        xchg eax, edx
        call print_hex8
        xchg eax, edx
        popf
        jmp print_zf
print_result32_cf:
        pushf
        call print_space
        xchg eax, edx
        call print_hex8
        xchg eax, edx
        popf
        jmp print_cf
print_result16_zf:
        pushf
        call print_space
        xchg eax, edx
        call print_hex4
        xchg eax, edx
        popf
        jmp print_zf
print_result16_cf:
        pushf
        call print_space
        xchg eax, edx
        call print_hex4
        xchg eax, edx
        popf
        jmp print_cf

print_zf:
        push dx
        mov dl, '0'
        jnz .out
        mov dl, '1'
.out:
        call slash_digit
        pop dx
        ret
print_cf:
        push dx
        mov dl, '0'
        jnc .out
        mov dl, '1'
.out:
        call slash_digit
        pop dx
        ret

; slash_digit: '/' then DL.
slash_digit:
        push ax
        push dx
        mov ah, 02h
        mov dl, '/'
        int 21h
        pop dx
        int 21h
        pop ax
        ret

; print_hex8: EAX as eight hex digits.
print_hex8:
        push eax
        shr eax, 16
        call print_hex4
        pop eax
        jmp print_hex4

%include "dos.inc"

sources:
        dd 0, 1, 2, 0x00000F00, 0x00008000, 0x00010000, 0x12345678, 0x80000000, 0xFFFFFFFF
sources_end:
