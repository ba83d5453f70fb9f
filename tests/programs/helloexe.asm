; format: exe
; HELLOEXE.EXE: an .EXE with two segments and relocations: it reads its message through a
; far pointer fixed up at load time, prints it, and ends with the sum of its relocated
; segment differences (0 when the fix-ups were applied right) plus 40.
        bits 16
header:
        dw 'MZ'
        dw file_size % 512          ; bytes in the last page
        dw (file_size + 511) / 512  ; pages
        dw 3                        ; relocations
        dw header_paragraphs
        dw 10h                      ; minimum allocation (paragraphs)
        dw 0FFFFh                   ; maximum allocation
        dw stack_segment            ; SS, relative to the load segment
        dw 100h                     ; SP
        dw 0                        ; checksum
        dw code_start               ; IP
        dw 0                        ; CS, relative
        dw relocations - header
        dw 0
relocations:
        dw fixup1 - image + 1, 0    ; "mov ax, data_segment"
        dw fixup2 - image + 1, 0    ; "mov bx, data_segment" (checked against DS)
        dw message_pointer - data_start + 2, data_segment   ; the far pointer's segment word
        align 16, db 0
header_paragraphs equ ($ - header) / 16

image:
code_start equ $ - image
fixup1:
        mov ax, data_segment
        mov ds, ax
fixup2:
        mov bx, data_segment
        mov ax, ds
        sub ax, bx                  ; 0 when both fix-ups agree
        les dx, [message_pointer - data_start]
        push ds
        push es
        pop ds
        push ax
        mov ah, 09h
        int 21h
        pop ax
        pop ds
        add al, 40
        mov ah, 4Ch
        int 21h
        align 16, db 0
data_start:
data_segment equ (data_start - image) / 16
message_pointer:
        dw message - data_start, data_segment
message:
        db 'Hello from an EXE', 13, 10, '$'
        align 16, db 0
stack_start:
stack_segment equ (stack_start - image) / 16
        times 256 db 0
file_size equ $ - header
