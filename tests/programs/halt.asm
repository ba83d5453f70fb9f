; HALT.COM: halts with interrupts off.
        org 100h
        cli
        hlt
        mov ax, 4C00h
        int 21h
