; format: exe
; WHEREEXE.EXE: an .EXE that asks for little memory (4 KB at most beyond its image), so DOS
; can place it in a small block; prints "program AREA size XXXX, environment AREA" with the
; areas of where.inc and its block size in hex paragraphs; ends with 0.
        bits 16
header:
        dw 'MZ'
        dw file_size % 512          ; bytes in the last page
        dw (file_size + 511) / 512  ; pages
        dw 0                        ; relocations
        dw header_paragraphs
        dw 10h                      ; minimum allocation (paragraphs)
        dw 100h                     ; maximum allocation
        dw stack_segment            ; SS, relative to the load segment
        dw 100h                     ; SP
        dw 0                        ; checksum
        dw code_start               ; IP
        dw 0                        ; CS, relative
        dw 1Ch                      ; no relocation table
        dw 0
        align 16, db 0
header_paragraphs equ ($ - header) / 16

image:
area_base equ image
code_start equ $ - image
        mov bx, ds                  ; the PSP
        push cs
        pop ds
        mov dx, t_program - image
        call print_dollar
        mov ax, bx
        call print_area
        mov dx, t_size - image
        call print_dollar
        mov ax, bx
        dec ax
        mov es, ax
        mov ax, [es:3]
        call print_hex4
        mov dx, t_environment - image
        call print_dollar
        mov es, bx
        mov ax, [es:2Ch]
        call print_area
        call print_crlf
        mov ax, 4C00h
        int 21h

t_program     db "program $"
t_size        db " size $"
t_environment db ", environment $"

%include "where.inc"
%include "dos.inc"
        align 16, db 0
stack_start:
stack_segment equ (stack_start - image) / 16
        times 256 db 0
file_size equ $ - header
