; IDLE.COM: waits for an interrupt with HLT (interrupts on), then ends with exit code 5.
        org 100h
        sti
        hlt
        hlt
        mov ax, 4C05h
        int 21h
