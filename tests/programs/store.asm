; STORE.COM: stores a byte at 5000:0000 (inside its own memory), then says so.
        org 100h
        mov ax, 5000h
        mov es, ax
        mov byte [es:0], 1
        mov dx, stored
        mov ah, 09h
        int 21h
        mov ax, 4C00h
        int 21h
stored  db "stored", 13, 10, "$"
