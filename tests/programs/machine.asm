; MACHINE.COM: prints what a program finds out about the machine: CR0 and SMSW (ET set), the
; FPU's answers to FNINIT/FNSTSW/FNSTCW, the equipment word, the model byte and ROM date; then
; AX after INT 15h 86h (a 1 ms wait) and whether counter 0 of the interval timer, latched,
; reads low byte first (even a lone read before leaves it so) and counts down by twos.
        org 100h
        cpu 386
start:
        mov eax, cr0
        call print_hex4
        call print_space
        smsw ax
        call print_hex4
        call print_space
        mov word [word_out], 0FFFFh
        fninit
        fnstsw [word_out]
        mov ax, [word_out]
        call print_hex4
        call print_space
        fnstcw [word_out]
        mov ax, [word_out]
        call print_hex4
        call print_space
        int 11h
        call print_hex4
        call print_space
        push ds
        mov ax, 0F000h
        mov ds, ax
        mov al, [0FFFEh]
        xor ah, ah
        call print_hex4
        call print_space
        mov dx, 0FFF5h
        mov cx, 8
        call write_bytes
        pop ds
        call print_crlf
        mov ax, 8600h
        xor cx, cx
        mov dx, 1000
        int 15h
        jc .wait_failed
        call print_hex4
        call print_crlf
.wait_failed:
        in al, 40h               ; a lone read: the next unlatched read would be the high byte
        mov si, 3                ; tries, in case the count wraps between the two reads
.pit:   call read_counter
        mov bx, ax
        mov cx, 200
.spin:  loop .spin
        call read_counter
        test ax, 1
        jnz .pit_bad
        test bx, 1
        jnz .pit_bad
        cmp ax, bx
        jb .pit_ok
        dec si
        jnz .pit
.pit_bad:
        mov dx, pit_bad_text
        call print_dollar
        mov ax, 4C01h
        int 21h
.pit_ok:
        mov dx, pit_ok_text
        call print_dollar
        mov ax, 4C00h
        int 21h

read_counter:                    ; AX = counter 0, latched
        mov al, 0
        out 43h, al
        in al, 40h
        mov ah, al
        in al, 40h
        xchg al, ah
        ret

word_out: dw 0
pit_ok_text:  db 'timer counts down', 13, 10, '$'
pit_bad_text: db 'timer reads wrong', 13, 10, '$'

%include "dos.inc"
