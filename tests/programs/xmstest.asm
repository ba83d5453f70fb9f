; XMSTEST.COM: drives the XMS driver as a program that keeps data in extended memory does, and
; prints one "name value" line per step (hex values): the driver check, version, the HMA, the
; A20 gate and the 1 MB wrap, a 4 MB block with moves to and from conventional memory, lock,
; the error answers, and the 32-bit query.
        cpu 386
        org 100h
start:
        mov ax, 4300h
        int 2Fh
        mov si, t_installed
        call show_al
        mov ax, 4310h
        int 2Fh
        mov [xms], bx
        mov [xms+2], es
        push cs
        pop es

        mov ah, 00h                 ; version, revision, HMA present
        call far [xms]
        push dx
        mov si, t_version
        call show_ax
        pop ax
        mov si, t_hma_exists
        call show_ax

        mov ah, 01h                 ; request the HMA twice: the second one is refused
        mov dx, 0FFFFh
        call far [xms]
        mov si, t_hma
        call show_ax
        mov ah, 01h
        mov dx, 0FFFFh
        call far [xms]
        mov si, t_hma_again
        call show_ax_bl

        mov ah, 07h                 ; A20 starts off: FFFF:0500 is 0000:04F0
        call far [xms]
        mov si, t_a20
        call show_ax
        call wrap_probe
        mov si, t_wrap_off
        call show_al
        mov ah, 03h                 ; global enable: the HMA is its own memory
        call far [xms]
        mov ah, 07h
        call far [xms]
        mov si, t_a20_on
        call show_ax
        call wrap_probe
        mov si, t_wrap_on
        call show_al
        mov ah, 04h
        call far [xms]
        mov ah, 02h                 ; release the HMA
        call far [xms]
        mov si, t_hma_free
        call show_ax

        mov ah, 08h                 ; free memory: largest, total
        call far [xms]
        push dx
        mov si, t_free
        call show_ax
        pop ax
        mov si, t_total
        call show_ax

        mov ah, 09h                 ; a 4 MB block
        mov dx, 4096
        call far [xms]
        mov [handle], dx
        mov si, t_alloc
        call show_ax
        mov ah, 0Eh
        mov dx, [handle]
        call far [xms]
        mov ax, dx
        mov si, t_size
        call show_ax

        mov ax, [handle]            ; conventional -> block offset 3FF000h
        mov [m_dest], ax
        mov word [m_dest_off], 0F000h
        mov word [m_dest_off+2], 3Fh
        mov word [m_src], 0
        mov word [m_src_off], text
        mov [m_src_off+2], cs
        mov si, move
        mov ah, 0Bh
        call far [xms]
        mov si, t_move_out
        call show_ax
        mov ax, [handle]            ; and back into `copy`
        mov [m_src], ax
        mov word [m_src_off], 0F000h
        mov word [m_src_off+2], 3Fh
        mov word [m_dest], 0
        mov word [m_dest_off], copy
        mov [m_dest_off+2], cs
        mov si, move
        mov ah, 0Bh
        call far [xms]
        mov si, t_move_in
        call show_ax
        mov dx, copy
        mov cx, 16
        call write_bytes
        call print_crlf
        mov word [m_length], 15     ; an odd length is refused
        mov si, move
        mov ah, 0Bh
        call far [xms]
        mov si, t_odd
        call show_ax_bl

        mov ah, 0Ch                 ; lock: the linear address in DX:BX
        mov dx, [handle]
        call far [xms]
        push bx
        mov ax, dx
        mov si, t_lock
        call show_ax
        pop ax
        mov si, t_lock_low
        call show_ax
        mov ah, 0Ah                 ; a locked block cannot be freed
        mov dx, [handle]
        call far [xms]
        mov si, t_free_locked
        call show_ax_bl
        mov ah, 0Dh
        mov dx, [handle]
        call far [xms]
        mov ah, 0Ah
        mov dx, [handle]
        call far [xms]
        mov si, t_freed
        call show_ax
        mov ah, 0Ah                 ; twice: no such handle
        mov dx, [handle]
        call far [xms]
        mov si, t_free_again
        call show_ax_bl

        mov ah, 10h                 ; an upper memory block of 100h paragraphs
        mov dx, 100h
        call far [xms]
        mov [umb], bx
        push dx
        mov si, t_umb
        call show_ax
        mov ax, [umb]
        mov si, t_umb_segment
        call show_ax
        pop ax
        mov si, t_umb_size
        call show_ax
        mov ah, 11h
        mov dx, [umb]
        call far [xms]
        mov si, t_umb_release
        call show_ax
        mov ah, 11h
        mov dx, [umb]
        call far [xms]
        mov si, t_umb_again
        call show_ax_bl
        mov ah, 10h                 ; more than there is: the largest block in DX
        mov dx, 0FFFFh
        call far [xms]
        push dx
        mov si, t_umb_big
        call show_ax_bl
        pop ax
        mov si, t_umb_largest
        call show_ax

        mov ah, 88h                 ; the 32-bit query: total free in EDX
        call far [xms]
        push dx
        mov eax, edx
        shr eax, 16
        mov si, t_total32
        call show_ax
        pop ax
        mov si, t_total32_low
        call show_ax

        mov ax, 4C00h
        int 21h

t_installed db 'installed $'
t_version db 'version $'
t_hma_exists db 'hma-exists $'
t_hma db 'hma $'
t_hma_again db 'hma-again $'
t_a20 db 'a20 $'
t_wrap_off db 'wrap-off $'
t_a20_on db 'a20-on $'
t_wrap_on db 'wrap-on $'
t_hma_free db 'hma-release $'
t_free db 'largest-kb $'
t_total db 'total-kb $'
t_alloc db 'allocate $'
t_size db 'size-kb $'
t_move_out db 'move-out $'
t_move_in db 'move-in $'
t_odd db 'odd-length $'
t_lock db 'lock-high $'
t_lock_low db 'lock-low $'
t_free_locked db 'free-locked $'
t_freed db 'free $'
t_free_again db 'free-again $'
t_total32 db 'total32-high $'
t_total32_low db 'total32-low $'
t_umb db 'umb $'
t_umb_segment db 'umb-segment $'
t_umb_size db 'umb-size $'
t_umb_release db 'umb-release $'
t_umb_again db 'umb-release-again $'
t_umb_big db 'umb-too-big $'
t_umb_largest db 'umb-largest $'
umb dw 0
text db 'Extended memory!'
copy times 16 db '.'
xms dd 0
handle dw 0
move:
m_length dd 16
m_src dw 0
m_src_off dd 0
m_dest dw 0
m_dest_off dd 0

%include "memory_probe.inc"
%include "dos.inc"
