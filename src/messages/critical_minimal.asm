; The resident critical-error module loaded with /F: every critical error fails the DOS call
; at once, without a dialogue.
        bits 16
        org 0

%macro expect 2
        times -((%1 - $$) != %2) db 0
%endmacro

handover:       times 26 db 0           ; swap hand-over words, filled at run time
entry_offset:   dw int24_entry          ; 1Ah
break_exit:     stc                     ; 1Ch: Ctrl-Break exit for the programs the shell runs
                retf
int24_entry:                            ; 1Eh
        mov al, 3                       ; Fail
        iret

module_end:

; The fixed layout: a wrong offset makes the TIMES count negative and stops the assembly.
        expect entry_offset, 1Ah
        expect break_exit, 1Ch
        expect int24_entry, 1Eh
        expect module_end, 33
