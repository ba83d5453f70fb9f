; format: exe
; LEHELLO.EXE: a linear executable (LE) of two 32-bit objects (its stack, its code), without
; fix-ups or compression, for a 32-bit extender to load: it prints a line through INT 21h 09h
; and ends with code 7. Its real-mode stub only says that it needs one.

LE_HEADER   equ 80h
PAGE_SIZE   equ 1000h
STACK_SIZE  equ 1000h

        bits 16
mz:
        db "MZ"
        dw stub_end - mz       ; bytes in the last 512-byte page
        dw 1                   ; pages
        dw 0                   ; relocations
        dw 4                   ; header paragraphs
        dw 0, 0FFFFh           ; extra paragraphs: minimum, maximum
        dw 0, 100h             ; SS:SP, relative
        dw 0                   ; checksum
        dw 0, 0                ; CS:IP, relative
        dw 40h                 ; relocation table
        dw 0                   ; overlay
        times 3Ch - ($ - mz) db 0
        dd LE_HEADER
stub:
        push cs
        pop ds
        mov dx, stub_text - stub
        mov ah, 09h
        int 21h
        mov ax, 4C01h
        int 21h
stub_text db "This program needs a 32-bit DOS extender.", 13, 10, "$"
stub_end:
        times LE_HEADER - ($ - mz) db 0

le:
        db "LE", 0, 0          ; little-endian bytes and words
        dd 0                   ; format level
        dw 2                   ; 80386
        dw 1                   ; target system
        dd 0                   ; module version
        dd 200h                ; program module
        dd 1                   ; pages
        dd 2, 0                ; EIP: object 2, offset 0
        dd 1, STACK_SIZE       ; ESP: object 1, its end
        dd PAGE_SIZE
        dd code_end - code     ; bytes on the last page
        dd fixups_end - fixup_pages, 0
        dd fixup_pages - objects, 0
        dd objects - le
        dd 2                   ; objects
        dd page_map - le
        dd 0                   ; iterated pages
        dd 0, 0                ; resources
        dd resident_names - le
        dd entries - le
        dd 0, 0                ; module directives
        dd fixup_pages - le
        dd fixup_records - le
        dd imports - le, 0
        dd import_procedures - le
        dd 0                   ; per-page checksums
        dd code - mz           ; data pages, from the file's start
        dd 1                   ; preloaded pages
        dd 0, 0, 0             ; non-resident names
        dd 0                   ; automatic data object
        dd 0, 0                ; debug information
        dd 0, 0                ; instance pages
        dd 0                   ; heap
        dd 0                   ; stack
        times 0C4h - ($ - le) db 0

objects:
        dd STACK_SIZE, 10000h
        dd 2003h               ; readable, writable, 32-bit
        dd 1, 0                ; no pages in the file
        dd 0
        dd PAGE_SIZE, 20000h
        dd 2045h               ; readable, executable, preloaded, 32-bit
        dd 1, 1                ; its pages: from the first, one
        dd 0
page_map:
        db 0, 0, 1, 0          ; page 1, a plain one
resident_names:
        db 7, "LEHELLO"
        dw 0
        db 0
entries:
        db 0
fixup_pages:
        dd 0, 0                ; no fix-ups on the page
fixup_records:
imports:
import_procedures:
        db 0
fixups_end:

        times 200h - ($ - mz) db 0

        bits 32
code:
        call .here
.here:
        pop edx
        add edx, text - .here
        mov ah, 09h
        int 21h
        mov ax, 4C07h
        int 21h
text    db "Hello from a linear executable.", 13, 10, "$"
code_end:
