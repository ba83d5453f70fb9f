; DPMITEST.COM: a 16-bit DPMI client. It asks for the host, switches to protected mode, and
; prints one "name value" line per step (hex), each through INT 21h 02h reflected to real mode:
; the host's answers, descriptors made and used, a block of extended memory written and read
; back, DOS memory reached through its selector and printed by a real-mode call (0300h), its
; own INT 21h handler chained to the host's, and a general protection fault its exception
; handler steps over. Ends with INT 21h 4Ch from protected mode.
        cpu 386
        org 100h
start:
        call enter_protected_mode
        jc no_host
        push dx                     ; flags, processor, version: printed from protected mode
        push cx
        mov si, t_flags
        mov ax, bx
        call show
        pop cx
        mov si, t_processor
        movzx ax, cl
        call show
        pop ax
        mov si, t_version
        call show
        mov si, t_cpl
        mov ax, cs
        and ax, 3
        call show

        mov ax, 0400h               ; version from INT 31h
        int 31h
        mov si, t_dpmi_version
        call show

        mov ax, 0000h               ; a descriptor over `text`, read through ES
        mov cx, 1
        int 31h
        mov [selector], ax
        mov bx, ax
        mov ax, 0006h               ; base of our own DS, plus the offset of `text`
        push bx
        mov bx, ds
        int 31h
        pop bx
        add dx, text
        adc cx, 0
        mov ax, 0007h
        int 31h
        mov ax, 0008h
        xor cx, cx
        mov dx, 0FFFh
        int 31h
        mov es, [selector]
        mov al, [es:0]
        mov si, t_through_selector
        call show_al

        mov ax, 0501h               ; 64 KB of extended memory, written and read at its end
        mov bx, 1
        xor cx, cx
        int 31h
        jc .no_memory
        mov [block], di
        mov [block+2], si
        push bx
        mov ax, bx
        shr ax, 4                   ; above 1 MB: the high word is at least 10h
        mov si, t_block_above_1mb
        call show
        pop bx
        mov dx, cx
        mov cx, bx
        mov bx, [selector]
        mov ax, 0007h
        int 31h
        mov ax, 0008h
        xor cx, cx
        mov dx, 0FFFFh
        int 31h
        mov es, [selector]
        mov word [es:0FFF0h], 1234h
        mov ax, [es:0FFF0h]
        mov si, t_block_word
        call show
        mov si, [block+2]
        mov di, [block]
        mov ax, 0502h
        int 31h
        mov si, t_block_freed
        call show_carry
.no_memory:

        mov ax, 0100h               ; DOS memory: written through its selector, printed by
        mov bx, 1                   ; a real-mode INT 21h 09h with DS = its segment
        int 31h
        mov [dos_segment], ax
        mov [dos_selector], dx
        mov es, dx
        mov dword [es:0], 'DOS '
        mov dword [es:4], 'mem$'
        push ds
        pop es
        mov di, call_block
        mov word [di+1Ch], 0900h    ; EAX
        mov word [di+14h], 0        ; EDX
        mov ax, [dos_segment]
        mov [di+24h], ax            ; DS
        mov bx, 21h
        xor cx, cx
        mov ax, 0300h
        int 31h
        call print_crlf
        mov ax, 0101h
        mov dx, [dos_selector]
        int 31h
        mov si, t_dos_freed
        call show_carry

        mov ax, 0204h               ; our own INT 21h handler, chained to the host's
        mov bl, 21h
        int 31h
        mov [old21], dx
        mov [old21+2], cx
        mov ax, 0205h
        mov bl, 21h
        mov cx, cs
        mov dx, handler21
        int 31h
        mov ah, 02h
        mov dl, '*'
        int 21h
        int 21h
        mov ax, 0205h
        mov bl, 21h
        mov cx, [old21+2]
        mov dx, [old21]
        int 31h
        call print_crlf
        mov si, t_hooked_calls
        mov ax, [calls]
        call show

        mov ax, 0203h               ; a general protection fault, stepped over
        mov bl, 0Dh
        mov cx, cs
        mov dx, on_fault
        int 31h
        mov ax, 0FFFCh              ; a free LDT entry: loading it faults
        mov es, ax
        mov si, t_fault_handled
        mov ax, [faults]
        call show

        mov ax, 4C00h
        int 21h

; handler21: counts the calls and goes on into the previous handler.
handler21:
        inc word [cs:calls]
        jmp far [cs:old21]

; on_fault: a 16-bit exception frame: return CS:IP, error code, then IP, CS, flags, SP, SS of
; the fault. The faulting MOV ES,AX is two bytes long.
on_fault:
        push bp
        mov bp, sp
        add word [bp+2+6], 2
        inc word [cs:faults]
        pop bp
        retf

t_flags db 'flags ', 0
t_processor db 'processor ', 0
t_version db 'version ', 0
t_cpl db 'privilege ', 0
t_dpmi_version db 'int31-version ', 0
t_through_selector db 'through-selector ', 0
t_block_above_1mb db 'block-above-1mb ', 0
t_block_word db 'block-word ', 0
t_block_freed db 'block-free-carry ', 0
t_dos_freed db 'dos-free-carry ', 0
t_hooked_calls db 'hooked-calls ', 0
t_fault_handled db 'faults-handled ', 0
text db 'T'
selector dw 0
block dd 0
dos_segment dw 0
dos_selector dw 0
old21 dd 0
calls dw 0
faults dw 0
call_block times 32h db 0

%include "dpmi_client.inc"
%include "dos.inc"
