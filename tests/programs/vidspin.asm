; VIDSPIN.COM: writes "spinning" into video memory at the top left, then loops for ever
; changing the cell after it, without calling DOS or the BIOS again; only Ctrl-C (or a
; signal to the host process) ends it.
        org 100h
start:
        mov ax, 0B800h
        mov es, ax
        xor di, di
        mov si, text
        mov ah, 0Ah             ; light green
.text:
        lodsb
        test al, al
        jz .spin
        stosw
        jmp .text
.spin:
        mov al, '0'
.again:
        mov [es:di + 2], al
        inc al
        cmp al, '9'
        jbe .again
        jmp .spin

text:   db 'spinning', 0
