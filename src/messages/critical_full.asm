; The resident critical-error module: on INT 24h it tells the user which error DOS met, offers
; the answers DOS allows, and returns the chosen action in AL. The dialogue runs on the device
; of standard error, even when standard input or output are redirected.
        bits 16
        org 0

%macro expect 2
        times -((%1 - $$) != %2) db 0
%endmacro

INDEX_ABORT     equ 10
INDEX_QUESTION  equ 12
INDEX_KEYS      equ 14
INDEX_ERRORS    equ 15
INDEX_HIGHEST   equ 36
KEY_COUNT       equ 8

handover:       times 26 db 0           ; swap hand-over words, filled at run time
entry_offset:   dw int24_entry          ; 1Ah
break_exit:     stc                     ; 1Ch: Ctrl-Break exit for the programs the shell runs
                retf

; On entry AH holds the error flags, AL the drive (0 = A), DI's low byte the error code and
; BP:SI the device driver header. Every register but AL comes back unchanged (BP is only read).
int24_entry:                            ; 1Eh
        push dx
        push es
        push ds
        push si
        push di
        push cx
        push bx
        push ax
        cld
        push cs
        push cs
        pop ds
        pop es                          ; ES too, for the string stores
        mov cx, ax                      ; CH: the flags, CL: the drive
        xchg ax, di                     ; AL: the error code

        add al, INDEX_ERRORS
        jnc .error_index
        mov al, INDEX_HIGHEST
.error_index:
        mov [index_error], al           ; %3: the error
        mov di, index_operation
        mov al, ch
        and al, 1
        stosb                           ; %1: read or write
        mov al, ch
        shr al, 1
        and al, 3
        add al, 4
        stosb                           ; %2: the area

        mov di, name_text
        mov al, cl
        add al, 'A'
        mov ah, 0
        stosw                           ; the letter and its NUL

        mov di, allowed_ignore
        mov ah, ch                      ; bit 5 Ignore, bit 4 Retry, bit 3 Fail
        mov cl, 3
        shl ah, cl                      ; each shift leaves the next one in the carry
        call store_carry                ; Ignore
        call store_carry                ; Retry
        inc di                          ; Abort stays allowed
        call store_carry                ; Fail

        mov dl, 2                       ; the drive form of the message
        test ch, 80h
        jz .named
        mov ds, bp
        test byte [si + 5], 80h         ; attribute bit 15: a character device
        jz .disk_device
        add si, 0Ah
        mov di, name_text
        mov bx, di                      ; where the name ends, trailing blanks cut
        mov cx, 8                       ; the flags are not needed any more
.copy_name:
        lodsb
        cmp al, ' '
        jae .name_char
        mov al, ' '
.name_char:
        stosb
        cmp al, ' '
        je .blank
        mov bx, di
.blank:
        loop .copy_name
        mov [es:bx], cl                 ; CX is 0 after the loop
        inc dx                          ; the device form
.disk_device:
        push cs
        pop ds
.named:

        ; Standard input and output take the system file of standard error for the dialogue.
        mov ah, 62h
        int 21h
        mov es, bx
        les di, [es:34h]
        mov [handle_table], di
        mov [handle_table + 2], es
        mov ax, [es:di]
        push ax
        mov al, [es:di + 2]
        stosb
        stosb

        mov bl, dl
        call print_index
        call new_line
        mov bl, INDEX_ABORT
        call print_index
        mov di, allowed_ignore          ; then ", " and each allowed option: %5, %6, %8
        mov al, '5'
.option:
        cmp al, '7'                     ; Abort came first
        je .next_option
        cmp byte [di], 0
        je .next_option
        mov [option_template + 3], al
        push ax
        mov si, option_template
        call print_text
        pop ax
.next_option:
        inc di
        inc al
        cmp al, '9'
        jne .option
        mov bl, INDEX_QUESTION
        call print_index

.read_key:
        mov ax, 0C07h
        int 21h
        test al, al
        jnz .lookup
        ; A 0 is the first half of an extended key, or the end of the keyboard input when no
        ; key follows it. Nobody is left to answer then: Fail (which DOS makes Abort where
        ; Fail is not allowed), rather than ringing the bell forever.
        mov ah, 0Bh
        int 21h
        mov bl, 3
        test al, al
        jz .answered
.lookup:
        push cs
        pop es
        mov di, answer_keys
        mov cx, KEY_COUNT
        repne scasb
        jne .refuse
        mov bl, [di + KEY_COUNT - 1]    ; the action code of the key found
        xor bh, bh
        cmp byte [allowed_ignore + bx], 0
        jne .answered
.refuse:
        mov dl, 7
        call put_char
        jmp .read_key
.answered:
        call new_line                   ; keeps BL

        les di, [handle_table]
        pop ax
        mov [es:di], ax

        pop ax
        mov al, bl
        pop bx
        pop cx
        pop di
        pop si
        pop ds
        pop es
        pop dx
        iret

; Stores the carry as 0 or 1 at DI and shifts the next flag of AH into it.
store_carry:
        sbb al, al
        neg al
        stosb
        shl ah, 1
        ret

new_line:
        mov dl, 10
        call put_char
        mov dl, 13
put_char:
        mov ah, 2
        int 21h
        ret

; Prints text BL (above the highest index: the highest). Keeps SI.
print_index:
        push si
        cmp bl, INDEX_HIGHEST
        jbe .known
        mov bl, INDEX_HIGHEST
.known:
        xor bh, bh
        shl bx, 1
        mov si, [text_offsets + bx]
        call print_text
        pop si
        ret

; Prints the text at SI: %A the name text, %1..%9 the texts of the stored indexes, % before
; anything else that character; a % at the end ends the text. The name text (a drive letter or
; a device name from its header) holds no %, so it goes through the same loop.
print_text:
        lodsb
        test al, al
        jz .end
        cmp al, '%'
        jne .put
        lodsb
        test al, al
        jz .end
        cmp al, 'A'
        jne .digit
        push si
        mov si, name_text
        call print_text
        pop si
        jmp print_text
.digit:
        cmp al, '1'
        jb .put
        cmp al, '9'
        ja .put
        sub al, '1'
        cbw
        xchg bx, ax
        mov bl, [index_operation + bx]
        call print_index
        jmp print_text
.put:
        mov dl, al
        call put_char
        jmp print_text
.end:
        ret

code_end:
        times 18Fh - ($ - $$) db 0      ; negative, an assembly error, if the code overruns

handle_table:   dd 0                    ; 18Fh: the interrupted process's handle table
index_operation: db 0                   ; 193h: %1, 0 read, 1 write
index_area:     db 0                    ; 194h: %2
index_error:    db 0                    ; 195h: %3
                db 13, 8, 9, 10, 11     ; 196h: %4 to %8
name_text:      times 9 db 0            ; 19Bh: %A
allowed_ignore: db 0                    ; 1A4h: in action-code order
allowed_retry:  db 0
allowed_abort:  db 1
allowed_fail:   db 0
option_template: db "%4%6", 0           ; 1A8h
highest_index:  db INDEX_HIGHEST        ; 1ADh
text_offsets:                           ; 1AEh
%assign i 0
%rep INDEX_HIGHEST + 1
                dw text_ %+ i
%assign i i + 1
%endrep

text_0:  db "reading from", 0           ; 1F8h
text_1:  db "writing to", 0
text_2:  db "Error %1 drive %A: %2 area: %3", 0
text_3:  db "Error %1 device %A: %3", 0
text_4:  db "DOS", 0
text_5:  db "FAT", 0
text_6:  db "root", 0
text_7:  db "data", 0
text_8:  db "(I)gnore", 0
text_9:  db "(R)etry", 0
text_10: db "(A)bort", 0
text_11: db "(F)ail", 0
text_12: db "? ", 0
text_13: db ", ", 0
text_14: db KEY_COUNT
answer_keys:
         db "iIrRaAfF", 0, 0, 1, 1, 2, 2, 3, 3
text_15: db "write-protection violation attempted", 0
text_16: db "unknown unit for driver", 0
text_17: db "drive not ready", 0
text_18: db "unknown command given to driver", 0
text_19: db "data error (bad CRC)", 0
text_20: db "bad device driver request structure length", 0
text_21: db "seek error", 0
text_22: db "unknown media type", 0
text_23: db "sector not found", 0
text_24: db "printer out of paper", 0
text_25: db "write fault", 0
text_26: db "read fault", 0
text_27: db "general failure", 0
text_28: db "sharing violation", 0
text_29: db "lock violation", 0
text_30: db "invalid disk change", 0
text_31: db "FCB unavailable", 0
text_32: db "sharing buffer overflow", 0
text_33: db "code page mismatch", 0
text_34: db "out of input", 0
text_35: db "insufficient disk space", 0
text_36: db "Unknown error code", 0
module_end:

; The fixed layout: a wrong offset makes the TIMES count negative and stops the assembly.
        expect entry_offset, 1Ah
        expect break_exit, 1Ch
        expect int24_entry, 1Eh
        expect handle_table, 18Fh
        expect name_text, 19Bh
        expect allowed_ignore, 1A4h
        expect option_template, 1A8h
        expect highest_index, 1ADh
        expect text_offsets, 1AEh
        expect text_0, 1F8h
        expect module_end, 1103
