; SELFMOD.COM: code that rewrites itself, one line per way; each line shows what the rewritten
; code did, so a stale translation shows as the old result.
        cpu 386
        org 100h
start:
        cld
        call patch_next
        call patch_in_loop
        call unpack_and_run
        call copy_over_running
        call store_across_bitmap_word
        call switch_forms
        call read_over_code
        mov ax, 4C00h
        int 21h

; The instruction right after the store is changed, twice.
patch_next:
        mov dx, text_next
        call print_dollar
        mov bl, 'B'
.again:
        mov [.next + 1], bl
.next:
        mov dl, 'A'
        mov ah, 02h
        int 21h
        inc bl
        cmp bl, 'D'
        jb .again
        jmp print_crlf

; Inside a loop of 100 rounds each round sets the immediate that the same block adds next.
patch_in_loop:
        mov dx, text_loop
        call print_dollar
        xor ax, ax
        mov cx, 1
.round:
        mov [.add + 1], cx
.add:
        db 05h                          ; add ax, imm16
        dw 0
        inc cx
        cmp cx, 100
        jbe .round
        call print_decimal              ; 5050
        jmp print_crlf

; Two routines kept XOR 5Ah-encoded are decoded into the same buffer and called in turn.
unpack_and_run:
        mov dx, text_unpack
        call print_dollar
        mov si, packed_one
        call unpack
        mov dx, word_one
        call unpacked
        mov si, packed_two
        call unpack
        call unpacked
        jmp print_crlf
unpack:                                 ; DS:SI = length byte, encoded bytes
        lodsb
        movzx cx, al
        mov di, unpacked
.byte:
        lodsb
        xor al, 5Ah
        stosb
        loop .byte
        ret
packed_one:                             ; mov ah, 09h / int 21h / ret
        db 5, 0B4h ^ 5Ah, 09h ^ 5Ah, 0CDh ^ 5Ah, 21h ^ 5Ah, 0C3h ^ 5Ah
packed_two:                             ; mov ah, 02h / mov dl, '2' / int 21h / ret
        db 7, 0B4h ^ 5Ah, 02h ^ 5Ah, 0B2h ^ 5Ah, '2' ^ 5Ah, 0CDh ^ 5Ah, 21h ^ 5Ah, 0C3h ^ 5Ah
unpacked:
        times 8 db 0C3h

; REP MOVSB copies over itself (the same bytes) and over the instruction after it.
copy_over_running:
        mov dx, text_copy
        call print_dollar
        mov si, .replacement
        mov di, .copy
        mov cx, .replacement_end - .replacement
.copy:
        rep movsb
.old:
        mov dl, 'o'
        mov ah, 02h
        int 21h
        jmp print_crlf
.replacement:
        rep movsb
        mov dl, 'n'
.replacement_end:

; The instruction after a store is switched between four forms in turn, 300 times, so each
; form comes back 75 times: add 1, subtract 2, add 10, three INCs (75 x 12 = 900).
switch_forms:
        mov dx, text_forms
        call print_dollar
        xor ax, ax
        mov cx, 300
.round:
        mov bx, cx
        and bx, 3
        shl bx, 2
        mov edx, [.forms + bx]
        mov [.form], edx
.form:
        db 05h, 01h, 00h, 90h           ; rewritten before it runs
        loop .round
        call print_decimal
        jmp print_crlf
.forms:
        db 05h, 01h, 00h, 90h           ; add ax, 1 / nop
        db 2Dh, 02h, 00h, 90h           ; sub ax, 2 / nop
        db 05h, 0Ah, 00h, 90h           ; add ax, 10 / nop
        db 40h, 40h, 40h, 90h           ; inc ax / inc ax / inc ax / nop

; Data stores next to code in the far segment, then a dword store that starts in the data
; before the code and reaches into it.
store_across_bitmap_word:
        mov dx, text_word
        call print_dollar
        mov ax, cs
        add ax, 1003h
        and ax, 0FFFCh
        mov es, ax
        mov dword [es:40h], 0CB41B0h    ; mov al, 'A' / retf
        mov [far_code + 2], es
        call far [far_code]
        call print_al
        mov di, 100h                    ; data stores into the same page
        mov cx, 16
        rep stosb
        mov dword [es:3Eh], 42B00000h   ; 0, 0, then mov al, 'B'
        call far [far_code]
        call print_al
        push ds
        pop es
        jmp print_crlf
print_al:
        mov dl, al
        mov ah, 02h
        int 21h
        ret
far_code:       dw 40h, 0

text_next:      db 'next instruction: $'
text_loop:      db 'inside a loop: $'
text_unpack:    db 'unpacked code: $'
word_one:       db 'one $'
text_copy:      db 'REP MOVSB over running code: $'
text_word:      db 'store reaching into code: $'
text_forms:     db 'switched back and forth: $'
text_read:      db 'code read from a file: $'
overlay_name:   db 'OVERLAY.BIN', 0

; A routine runs, then a file holding another is read over it with 3Fh (as overlays are).
read_over_code:
        mov dx, text_read
        call print_dollar
        mov si, routine_old
        mov di, overlay
        mov cx, 7
        rep movsb
        call overlay
        mov ah, 3Ch                     ; the new routine into OVERLAY.BIN
        xor cx, cx
        mov dx, overlay_name
        int 21h
        mov bx, ax
        mov ah, 40h
        mov cx, 7
        mov dx, routine_new
        int 21h
        mov ah, 3Eh
        int 21h
        mov ax, 3D00h
        mov dx, overlay_name
        int 21h
        mov bx, ax
        mov ah, 3Fh
        mov cx, 7
        mov dx, overlay
        int 21h
        mov ah, 3Eh
        int 21h
        call overlay
        mov ah, 41h
        mov dx, overlay_name
        int 21h
        jmp print_crlf
routine_old:                            ; mov ah, 02h / mov dl, 'o' / int 21h / ret
        db 0B4h, 02h, 0B2h, 'o', 0CDh, 21h, 0C3h
routine_new:
        db 0B4h, 02h, 0B2h, 'n', 0CDh, 21h, 0C3h
overlay:
        times 8 db 0C3h

%include "dos.inc"
