; WHERE.COM: prints where DOS loaded it and its environment, as areas of memory:
; "program AREA, environment AREA" (see where.inc); ends with 0.
        org 100h
area_base equ 0
start:
        mov dx, t_program
        call print_dollar
        mov ax, cs
        call print_area
        mov dx, t_environment
        call print_dollar
        mov ax, [2Ch]
        call print_area
        call print_crlf
        mov ax, 4C00h
        int 21h

t_program     db "program $"
t_environment db ", environment $"

%include "where.inc"
%include "dos.inc"
