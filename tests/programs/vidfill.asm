; VIDFILL.COM: rewrites the whole 80x25 screen N times (its command line, default 1000), each
; time every cell with another character and colour, straight into video memory, then places
; the cursor and looks for a key as a full-screen program's loop does. With B first on the
; command line the rows are written through INT 10h 09h instead. Ends with code 0.
        org 100h
start:
        mov si, 81h
        mov byte [bios], 0
.blank:
        lodsb
        cmp al, ' '
        je .blank
        cmp al, 'B'
        jne .count
        mov byte [bios], 1
        inc si
.count:
        dec si
        call parse_decimal
        test ax, ax
        jnz .have
        mov ax, 1000
.have:
        mov [frames], ax
        mov ax, 0B800h
        mov es, ax
        xor bp, bp              ; the frame
.frame:
        mov ax, bp
        xor dx, dx
        mov bx, 26
        div bx
        add dl, 'A'             ; the character of this frame
        mov al, dl
        mov ah, byte [frame_colour]
        inc byte [frame_colour]
        cmp byte [bios], 1
        je .by_bios
        xor di, di
        mov cx, 2000
.cell:
        stosw
        loop .cell
        jmp .drawn
.by_bios:
        mov bl, ah
        mov dh, 0
.row:
        push ax
        mov ah, 02h
        mov bh, 0
        mov dl, 0
        int 10h
        pop ax
        push ax
        mov ah, 09h
        mov cx, 80
        int 10h
        pop ax
        inc dh
        cmp dh, 25
        jb .row
.drawn:
        mov ah, 02h             ; the cursor where the frame says
        mov bh, 0
        mov dx, bp
        and dx, 0F4Fh
        int 10h
        mov ah, 01h             ; a key waiting?
        int 16h
        inc bp
        cmp bp, [frames]
        jb .frame
        mov ax, 4C00h
        int 21h

bios:         db 0
frame_colour: db 1Fh
frames:       dw 0

%include "dos.inc"
