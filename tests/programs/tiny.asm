; TINY.COM: ends at once with exit code 0, for counting program starts.
        org 100h
        mov ax, 4C00h
        int 21h
