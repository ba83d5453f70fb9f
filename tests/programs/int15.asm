; INT15.COM: asks the BIOS what a boot loader or an extender asks, one "name value" line each
; (hex): 88h, E801h, every E820h range, the A20 services, the configuration table's model
; byte, a block move out to 2 MB and back (87h), and an unknown function's answer.
        cpu 386
        org 100h
start:
        mov ah, 88h
        int 15h
        mov si, t_88
        call show_ax

        mov ax, 0E801h
        int 15h
        push bx
        mov si, t_e801_ax
        call show_ax
        pop ax
        mov si, t_e801_bx
        call show_ax

        xor ebx, ebx                ; E820h: base, length, type per range
.range:
        mov eax, 0E820h
        mov edx, 534D4150h
        mov ecx, 20
        mov di, entry
        int 15h
        jc .ranges_done
        push ebx
        mov si, t_e820
        mov eax, [entry]
        call show_eax
        mov si, t_length
        mov eax, [entry+8]
        call show_eax
        mov si, t_type
        mov ax, [entry+16]
        call show_ax
        pop ebx
        test ebx, ebx
        jnz .range
.ranges_done:

        mov ax, 2402h
        int 15h
        mov si, t_a20
        call show_al
        mov ax, 2401h
        int 15h
        mov ax, 2402h
        int 15h
        mov si, t_a20_on
        call show_al
        mov ax, 2400h
        int 15h
        mov ax, 2403h
        int 15h
        mov ax, bx
        mov si, t_a20_support
        call show_ax

        in al, 92h                  ; fast A20 on port 92h, then the keyboard controller's
        or al, 2                    ; output port (D1h + data), off again with DDh, read
        out 92h, al                 ; back with D0h
        call wrap_probe
        mov si, t_port92_on
        call show_al
        in al, 92h
        and al, 0FDh
        out 92h, al
        call wrap_probe
        mov si, t_port92_off
        call show_al
        mov al, 0D1h
        out 64h, al
        mov al, 0DFh
        out 60h, al
        call wrap_probe
        mov si, t_kbc_on
        call show_al
        mov al, 0D0h
        out 64h, al
        in al, 60h
        and al, 2
        mov si, t_kbc_port
        call show_al
        mov al, 0DDh
        out 64h, al
        call wrap_probe
        mov si, t_kbc_off
        call show_al

        mov ah, 0C0h                ; ES:BX = the table; byte 2 is the model
        int 15h
        mov al, [es:bx+2]
        push cs
        pop es
        mov si, t_model
        call show_al

        mov word [gdt+10h+2], text  ; 87h out: source = text (linear), destination = 2 MB
        mov ax, cs
        movzx eax, ax
        shl eax, 4
        add [gdt+10h+2], ax
        shr eax, 16
        adc al, 0
        mov [gdt+10h+4], al
        mov dword [gdt+18h+2], 0
        mov byte [gdt+18h+4], 20h
        mov cx, 8
        mov si, gdt
        mov ah, 87h
        int 15h
        mov si, t_move
        call show_ax_carry
        mov eax, [gdt+10h+2]        ; and back: swap the bases, copy into `copy`
        mov ebx, [gdt+18h+2]
        mov [gdt+10h+2], ebx
        mov word [gdt+18h+2], copy
        mov ax, cs
        movzx eax, ax
        shl eax, 4
        add [gdt+18h+2], ax
        shr eax, 16
        adc al, 0
        mov [gdt+18h+4], al
        mov cx, 8
        mov si, gdt
        mov ah, 87h
        int 15h
        mov dx, copy
        mov cx, 16
        call write_bytes
        call print_crlf

        mov ah, 99h
        int 15h
        mov si, t_unknown
        call show_ax_carry

        mov ax, 4C00h
        int 21h

t_88 db '88h $'
t_e801_ax db 'e801-ax $'
t_e801_bx db 'e801-bx $'
t_e820 db 'e820 $'
t_length db '  length $'
t_type db '  type $'
t_a20 db 'a20 $'
t_a20_on db 'a20-on $'
t_a20_support db 'a20-support $'
t_port92_on db 'port92-on $'
t_port92_off db 'port92-off $'
t_kbc_on db 'kbc-on $'
t_kbc_port db 'kbc-output-a20 $'
t_kbc_off db 'kbc-off $'
t_model db 'model $'
t_move db 'block-move $'
t_unknown db 'unknown $'
text db 'Moved via 87h...'
copy times 16 db '.'
entry times 20 db 0
gdt times 48 db 0

%include "memory_probe.inc"
%include "dos.inc"
