; PMFAULT.COM: a 16-bit DPMI client that faults in protected mode with no handler of its own:
; "PMFAULT G" loads a free selector (a general protection fault), "PMFAULT U" executes an
; invalid opcode. The host ends it; nothing after the fault is printed.
        cpu 386
        org 100h
start:
        mov ax, 1687h
        int 2Fh
        test ax, ax
        jnz .fail
        mov [entry], di
        mov [entry+2], es
        mov ah, 4Ah
        push si
        mov bx, 1000h
        push cs
        pop es
        int 21h
        pop bx
        mov ah, 48h
        int 21h
        jc .fail
        mov es, ax
        xor ax, ax
        call far [entry]
        jc .fail
        cmp byte [82h], 'U'
        je .invalid
        mov ax, 0FFFCh
        mov es, ax
        jmp .after
.invalid:
        ud2
.after:
        mov ah, 02h
        mov dl, '!'
        int 21h
        mov ax, 4C00h
        int 21h
.fail:
        mov ax, 4C01h
        int 21h

entry dd 0
