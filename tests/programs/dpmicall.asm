; DPMICALL.COM: a 16-bit DPMI client that crosses between the modes the other ways. A real-mode
; callback (0303h) called by real-mode code that 0301h runs: the callback hands a value back in
; AX and returns where the real-mode caller was; then freed (0304h). A raw switch (0306h) to
; real mode, where DOS is called directly, and back to protected mode, with the state save
; (0305h) around it. Prints one "name value" line per step and ends with 4Ch.
        cpu 386
        org 100h
start:
        mov [real_segment], cs
        call enter_protected_mode
        jc no_host
        mov [pm_ds], ds

        push ds                     ; a callback into `callback`, with `callback_block`
        pop es
        mov di, callback_block
        push ds
        push cs
        pop ds
        mov si, callback
        mov ax, 0303h
        int 31h
        pop ds
        mov [callback_address], dx
        mov [callback_address+2], cx
        mov si, t_callback_made
        call show_carry

        mov di, call_block          ; real-mode code that calls the callback
        mov ax, [real_segment]
        mov [di+2Ch], ax            ; CS
        mov word [di+2Ah], real_caller
        mov word [di+2Eh], 0        ; SS:SP 0: the host's stack
        mov word [di+30h], 0
        mov ax, 0301h
        xor bx, bx
        xor cx, cx
        int 31h
        mov si, t_far_call
        call show_carry
        mov si, t_callbacks
        mov ax, [callbacks]
        call show
        mov si, t_caller_saw
        mov ax, [caller_saw]
        call show
        mov si, t_returned_ax
        mov ax, [call_block+1Ch]
        call show

        mov ax, 0304h
        mov cx, [callback_address+2]
        mov dx, [callback_address]
        int 31h
        mov si, t_callback_freed
        call show_carry

        mov ax, 0305h               ; state save: its size and entry points
        int 31h
        mov [save_real], cx
        mov [save_real+2], bx
        mov [save_pm], di
        mov [save_pm+2], si
        mov ax, 0306h               ; the raw switch entry points
        int 31h
        mov [to_pm], cx
        mov [to_pm+2], bx
        mov [to_real], di
        mov [to_real+2], si
        push ds                     ; state saved in `state` before the switch
        pop es
        mov di, state
        xor al, al
        call far [save_pm]
        mov [pm_ss], ss
        mov [pm_sp], sp
        mov [pm_cs], cs
        mov ax, [real_segment]      ; to real mode: DS, ES, SS, SP, CS:IP
        mov cx, ax
        mov dx, ax
        mov bx, real_stack_top
        mov si, ax
        mov di, in_real_mode
        jmp far [to_real]

in_real_mode:
        mov dx, t_in_real_mode      ; DOS directly, not reflected
        mov ah, 09h
        int 21h
        mov ax, [pm_ds]             ; back: DS, ES, SS, SP, CS:IP as selectors
        mov cx, ax
        mov dx, [pm_ss]
        mov bx, [pm_sp]
        mov si, [pm_cs]
        mov di, back_in_pm
        jmp far [to_pm]

back_in_pm:
        push ds
        pop es
        mov di, state
        mov al, 1
        call far [save_pm]
        mov si, t_back
        mov ax, cs
        and ax, 3
        call show
        mov ax, 4C00h
        int 21h

; Real mode, run by 0301h: calls the callback's real-mode address, keeps the AX it got back.
real_caller:
        mov ax, 1111h
        call far [cs:callback_address]
        mov [cs:caller_saw], ax
        retf

; The callback, in protected mode: DS:SI = the real-mode stack, ES:DI = callback_block.
; It hands 5678h back in AX and returns to the real-mode caller, as a far return would.
callback:
        lodsw
        mov [es:di+2Ah], ax
        lodsw
        mov [es:di+2Ch], ax
        add word [es:di+2Eh], 4
        mov word [es:di+1Ch], 5678h
        push ds
        mov ds, [cs:pm_ds]
        inc word [callbacks]
        pop ds
        iret

t_in_real_mode db 'in-real-mode', 13, 10, '$'
t_callback_made db 'callback-carry ', 0
t_far_call db 'far-call-carry ', 0
t_callbacks db 'callbacks ', 0
t_caller_saw db 'caller-saw ', 0
t_returned_ax db 'returned-ax ', 0
t_callback_freed db 'callback-free-carry ', 0
t_back db 'back-in-pm-privilege ', 0
real_segment dw 0
pm_ds dw 0
pm_ss dw 0
pm_sp dw 0
pm_cs dw 0
callback_address dd 0
caller_saw dw 0
callbacks dw 0
save_real dd 0
save_pm dd 0
to_pm dd 0
to_real dd 0
call_block times 32h db 0
callback_block times 32h db 0
state times 256 db 0
real_stack times 256 db 0
real_stack_top:

%include "dpmi_client.inc"
%include "dos.inc"
