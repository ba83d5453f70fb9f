; VIDBOX.COM: draws on the text screen the ways programs do. A double-lined box in yellow on
; blue written straight into video memory (rows 2-6, columns 10-39) with "Kelvash box" inside;
; the cell under the K read back with INT 10h 08h; "cells ok" (or "cells bad") written a
; character at a time with 02h and 09h in white on green; three lines written directly and
; scrolled up then down inside a window with 06h and 07h, checked with 08h, and "scroll ok"
; (or "scroll bad") written the same way. Options on the command line: M sets mode 3 first
; (the screen is then 80x25 whatever the terminal), K waits for a key (INT 16h 00h) at the end
; with the cursor below the box. "drawing" and "done" come through DOS before and after.
; Ends with code 0.
        org 100h
start:
        mov si, 81h
.option:
        lodsb
        cmp al, 13
        je .options_done
        cmp al, 'K'
        jne .not_key
        mov byte [wait_key], 1
.not_key:
        cmp al, 'M'
        jne .option
        mov ax, 0003h
        int 10h
        jmp .option
.options_done:
        mov dx, drawing_text
        call print_dollar
        mov ax, 0B800h
        mov es, ax
        ; The box: top, sides, bottom.
        mov di, (2 * 80 + 10) * 2
        mov ax, 1EC9h
        stosw
        mov ax, 1ECDh
        mov cx, 28
        rep stosw
        mov ax, 1EBBh
        stosw
        mov bx, 3
.side:
        mov ax, bx
        mov dx, 160
        mul dx
        mov di, ax
        add di, 10 * 2
        mov ax, 1EBAh
        stosw
        mov ax, 1E20h
        mov cx, 28
        rep stosw
        mov ax, 1EBAh
        stosw
        inc bx
        cmp bx, 6
        jb .side
        mov di, (6 * 80 + 10) * 2
        mov ax, 1EC8h
        stosw
        mov ax, 1ECDh
        mov cx, 28
        rep stosw
        mov ax, 1EBCh
        stosw
        ; The title in bright white on blue.
        mov si, title
        mov di, (4 * 80 + 12) * 2
        mov ah, 1Fh
.title:
        lodsb
        test al, al
        jz .titled
        stosw
        jmp .title
.titled:
        ; Read the K back.
        mov dx, 040Ch
        call place
        mov ah, 08h
        mov bh, 0
        int 10h
        mov si, cells_ok
        cmp ax, 1F00h + 'K'
        je .cells_said
        mov si, cells_bad
.cells_said:
        mov dx, 080Ah
        call say
        ; Three lines in the window rows 10-12, columns 0-19.
        mov si, one
        mov di, 10 * 160
        call direct
        mov si, two
        mov di, 11 * 160
        call direct
        mov si, three
        mov di, 12 * 160
        call direct
        mov ax, 0601h           ; up by one: two, three, blank
        mov bh, 07h
        mov cx, 0A00h
        mov dx, 0C13h
        int 10h
        mov ax, 0701h           ; down by one: blank, two, three
        mov bh, 07h
        mov cx, 0A00h
        mov dx, 0C13h
        int 10h
        mov si, scroll_bad
        mov dx, 0A00h           ; row 10 blank
        call cell
        cmp al, ' '
        jne .scroll_said
        mov dx, 0B00h           ; row 11 "two"
        call cell
        cmp al, 't'
        jne .scroll_said
        mov dx, 0C02h           ; row 12 "three": its r
        call cell
        cmp al, 'r'
        jne .scroll_said
        mov si, scroll_ok
.scroll_said:
        mov dx, 0E0Ah
        call say
        cmp byte [wait_key], 1
        jne .done
        mov dx, 1000h
        call place
        mov ah, 00h
        int 16h
.done:
        mov dx, done_text
        call print_dollar
        mov ax, 4C00h
        int 21h

; place: cursor to row DH, column DL.
place:
        push ax
        push bx
        mov ah, 02h
        mov bh, 0
        int 10h
        pop bx
        pop ax
        ret

; cell: AL = the character at row DH, column DL (08h).
cell:
        call place
        mov ah, 08h
        mov bh, 0
        int 10h
        ret

; say: the text at SI from row DH, column DL, a character at a time with 09h.
say:
        lodsb
        test al, al
        jz .said
        call place
        mov ah, 09h
        mov bx, 002Fh
        mov cx, 1
        int 10h
        inc dl
        jmp say
.said:
        ret

; direct: the text at SI into video memory at ES:DI in light grey.
direct:
        mov ah, 07h
.next:
        lodsb
        test al, al
        jz .end
        stosw
        jmp .next
.end:
        ret

wait_key:   db 0
drawing_text: db 'drawing', 13, 10, '$'
done_text:  db 'done', 13, 10, '$'
title:      db 'Kelvash box', 0
cells_ok:   db 'cells ok', 0
cells_bad:  db 'cells bad', 0
scroll_ok:  db 'scroll ok', 0
scroll_bad: db 'scroll bad', 0
one:        db 'one', 0
two:        db 'two', 0
three:      db 'three', 0

%include "dos.inc"
