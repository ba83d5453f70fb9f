; REPSTR.COM: REP MOVS and REP STOS at their edges, one line each: an overlap ahead of the
; source, an offset wrapping at 64 KB, a copy across pages checked byte by byte, a copy with
; DF set, word and dword elements, a segment override and a count of zero.
        cpu 386
        org 100h
start:
        cld
        mov ax, cs
        add ax, 1000h
        mov [far_segment], ax

        ; 'x' then nine copies of the byte before: all ten are 'x'
        mov dx, text_overlap
        call print_dollar
        mov byte [buffer], 'x'
        mov si, buffer
        mov di, buffer + 1
        mov cx, 9
        rep movsb
        call print_buffer

        ; four 'w' from ES:FFFEh on wrap to ES:0000h; DI ends at 0002h
        mov dx, text_wrap
        call print_dollar
        mov es, [far_segment]
        mov word [es:0], 0
        mov di, 0FFFEh
        mov cx, 4
        mov al, 'w'
        rep stosb
        mov ax, di
        call print_hex4
        mov dl, ' '
        mov ah, 02h
        int 21h
        mov dl, [es:0FFFEh]
        int 21h
        mov dl, [es:0FFFFh]
        int 21h
        mov dl, [es:0]
        int 21h
        mov dl, [es:1]
        int 21h
        push ds
        pop es
        call print_crlf

        ; 30000 bytes of a pattern copied across pages, then compared byte by byte
        mov dx, text_pages
        call print_dollar
        push ds
        mov es, [far_segment]
        xor di, di
        mov cx, 30000
        xor al, al
.fill:
        stosb
        add al, 7
        loop .fill
        mov ds, [far_segment]
        mov si, 3
        mov di, 33003
        mov cx, 30000 - 3
        rep movsb
        mov si, 3
        mov di, 33003
        mov cx, 30000 - 3
.compare:
        mov al, [si]
        cmp al, [di]
        jne .differ
        inc si
        inc di
        loop .compare
        pop ds
        push ds
        pop es
        mov dx, text_same
        jmp .pages_done
.differ:
        pop ds
        push ds
        pop es
        mov dx, text_differ
.pages_done:
        call print_dollar
        call print_crlf

        ; DF set: "abcdefghij" moved up by one from the end is "aabcdefghi"
        mov dx, text_backward
        call print_dollar
        mov si, letters
        mov di, buffer
        mov cx, 10
        rep movsb
        std
        mov si, buffer + 8
        mov di, buffer + 9
        mov cx, 9
        rep movsb
        cld
        call print_buffer

        ; five words "BA", then two dwords copied over the start: "CDCDCDCDBA"
        mov dx, text_sizes
        call print_dollar
        mov di, buffer
        mov ax, 4142h
        mov cx, 5
        rep stosw
        mov si, dwords
        mov di, buffer
        mov cx, 2
        rep movsd
        call print_buffer

        ; CS: override while DS points elsewhere: the letters arrive
        mov dx, text_override
        call print_dollar
        push ds
        mov ds, [far_segment]
        mov si, letters
        mov di, buffer
        mov cx, 10
        cs rep movsb
        pop ds
        call print_buffer

        ; CX = 0 moves nothing
        mov dx, text_zero
        call print_dollar
        mov si, letters
        mov di, buffer
        xor cx, cx
        rep movsb
        mov al, '-'
        rep stosb
        call print_buffer

        mov ax, 4C00h
        int 21h

print_buffer:
        mov dx, buffer
        mov cx, 10
        call write_bytes
        jmp print_crlf

text_overlap:   db 'overlap ahead: $'
text_wrap:      db 'offset wrap: $'
text_pages:     db 'across pages: $'
text_same:      db 'same$'
text_differ:    db 'differ$'
text_backward:  db 'backward: $'
text_sizes:     db 'words and dwords: $'
text_override:  db 'segment override: $'
text_zero:      db 'count zero: $'
letters:        db 'abcdefghij'
dwords:         db 'CDCDCDCD'
far_segment:    dw 0
buffer:         times 10 db '.'

%include "dos.inc"
