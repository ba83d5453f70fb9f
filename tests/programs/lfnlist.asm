; LFNLIST.COM: lists the current directory through the long-name search (714Eh/714Fh/71A1h),
; one "long name|short name" line per entry, then opens the name in its command tail through
; extended open (716Ch, open only), prints its first bytes and the action taken, and ends with
; what an unknown 71xxh subfunction answers in AX.
        org 100h
start:
        mov ax, 714Eh
        mov cx, 0010h           ; directories too, nothing required
        mov si, 1               ; DOS date and time
        mov dx, pattern
        mov di, record
        int 21h
        jc .search_done
        mov [search], ax
.entry:
        mov dx, record + 2Ch
        call print_asciz
        mov dl, '|'
        mov ah, 02h
        int 21h
        mov dx, record + 130h
        call print_asciz
        call print_crlf
        mov ax, 714Fh
        mov bx, [search]
        mov si, 1
        mov di, record
        int 21h
        jnc .entry
        mov ax, 71A1h
        mov bx, [search]
        int 21h
.search_done:
        ; the command tail, blanks in front cut, CR made NUL
        mov si, 81h
.skip:
        cmp byte [si], ' '
        jne .skipped
        inc si
        jmp .skip
.skipped:
        mov bx, si
.find_end:
        cmp byte [bx], 13
        je .ended
        inc bx
        jmp .find_end
.ended:
        mov byte [bx], 0
        mov ax, 716Ch
        mov bx, 0               ; read access
        xor cx, cx
        mov dx, 1               ; open when it exists, fail otherwise
        int 21h
        jc .open_failed
        push cx
        mov bx, ax
        mov ah, 3Fh
        mov cx, 16
        mov dx, buffer
        int 21h
        mov cx, ax
        mov dx, buffer
        call write_bytes
        call print_crlf
        mov dx, action_label
        call print_dollar
        pop ax
        call print_decimal
        call print_crlf
        jmp .unknown
.open_failed:
        push ax
        mov dx, error_label
        call print_dollar
        pop ax
        call print_decimal
        call print_crlf
.unknown:
        mov ax, 71FFh
        stc
        int 21h
        mov dx, unknown_label
        call print_dollar
        call print_hex4
        call print_crlf
        mov ax, 4C00h
        int 21h

; print_asciz: DS:DX = NUL-terminated text.
print_asciz:
        push ax
        push bx
        push cx
        mov bx, dx
        xor cx, cx
.length:
        cmp byte [bx], 0
        je .counted
        inc bx
        inc cx
        jmp .length
.counted:
        call write_bytes
        pop cx
        pop bx
        pop ax
        ret

pattern: db '*', 0
action_label: db 'action $'
error_label: db 'open error $'
unknown_label: db '71FFh answers $'
search: dw 0
buffer: times 16 db 0
record: times 318 db 0

%include "dos.inc"
