; UPCASE.COM: copies standard input to standard output with a-z upper-cased.
        org 100h
start:
.next:
        mov ah, 3Fh
        xor bx, bx
        mov cx, buffer_size
        mov dx, buffer
        int 21h
        jc .fail
        test ax, ax
        jz .done
        mov bp, ax
        mov cx, ax
        mov si, buffer
.convert:
        mov al, [si]
        cmp al, 'a'
        jb .keep
        cmp al, 'z'
        ja .keep
        sub al, 20h
        mov [si], al
.keep:
        inc si
        loop .convert
        mov cx, bp
        mov ah, 40h
        mov bx, 1
        mov dx, buffer
        int 21h
        jmp .next
.done:
        mov ax, 4C00h
        int 21h
.fail:
        mov ax, 4C01h
        int 21h

buffer_size equ 512
buffer: times buffer_size db 0
