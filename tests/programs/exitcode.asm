; EXITCODE.COM: ends with the exit code its command line gives ("EXITCODE 7" ends with 7).
        org 100h
start:
        mov si, 81h
        call parse_decimal
        mov ah, 4Ch
        int 21h

%include "dos.inc"
