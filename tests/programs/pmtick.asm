; PMTICK.COM: a 32-bit DPMI client that takes timer interrupts while it spins in 32-bit code
; above 1 MB (EIP past 64 KB, flags live across blocks, FS and the stack in use) and checks
; that every round of its checksum loop still gives the value it gave with interrupts off.
; "PMTICK P" hooks the protected-mode INT 08h (its handler counts and chains to the host's),
; "PMTICK T" the protected-mode INT 1Ch, "PMTICK R" the real-mode INT 1Ch (the host reflects
; IRQ 0 to real mode). First, with the virtual interrupt flag off (0900h), no tick may come
; while the BIOS count moves on; then with it on (0901h) at least five must. "PMTICK F" loads
; a bad selector in that code above 1 MB instead: a fault the host ends it for.
        cpu 386
        org 100h
%include "checksum_rounds.inc"

TICKS_WANTED equ 5
QUIET_TICKS  equ 3               ; BIOS ticks spun through with interrupts off
GIVE_UP      equ 40              ; BIOS ticks without enough interrupts: a failure

start:
        mov al, [82h]
        mov [mode], al
        mov ax, 1687h
        int 2Fh
        test ax, ax
        jnz no_host
        test bl, 1
        jz no_host
        mov [entry], di
        mov [entry+2], es
        mov ah, 4Ah                 ; keep 64 KB, so the host's data fits in DOS memory
        mov bx, 1000h
        push cs
        pop es
        int 21h
        mov bx, si                  ; the private data the host wants
        mov ah, 48h
        int 21h
        jc no_host
        mov [host_data], ax
        mov ax, 351Ch               ; the real-mode INT 1Ch, for "R"
        int 21h
        mov [old1c_real], bx
        mov [old1c_real+2], es
        mov es, [host_data]
        mov ax, 1                   ; a 32-bit client
        call far [entry]
        jc no_host
        mov [data_sel], ds
        ; A 32-bit code selector over this program, and a 32-bit stack in it.
        mov bx, cs
        mov ax, 0006h
        int 31h
        mov [base], dx
        mov [base+2], cx
        mov si, 40FAh               ; 32-bit ring-3 code
        call alias
        mov [code32], ax
        mov si, 40F2h               ; 32-bit data: a stack addressed with ESP
        call alias
        mov [stack32], ax
        push word [code32]
        push word main32
        retf

; alias: a descriptor over this program (base `base`, 64 KB) with access rights SI.
alias:
        mov ax, 0000h
        mov cx, 1
        int 31h
        push ax
        mov bx, ax
        mov cx, [base+2]
        mov dx, [base]
        mov ax, 0007h
        int 31h
        xor cx, cx
        mov dx, 0FFFFh
        mov ax, 0008h
        int 31h
        mov cx, si
        mov ax, 0009h
        int 31h
        pop ax
        ret

no_host:
        mov dx, t_no_host
        mov ah, 09h
        int 21h
        mov ax, 4C01h
        int 21h

far_return:
        retf

; The real-mode INT 1Ch handler of "R".
tick_real:
        inc dword [cs:count]
        jmp far [cs:old1c_real]

        bits 32
main32:
        mov ss, [stack32]
        mov esp, stack_top
        mov ax, 0002h               ; the BIOS data area
        mov bx, 0040h
        int 31h
        mov gs, ax
        mov fs, [data_sel]
        ; A flat code selector, and the checksum loop copied to a block above 1 MB.
        mov ax, 0000h
        mov cx, 1
        int 31h
        mov [flat], ax
        mov bx, ax
        xor cx, cx
        xor dx, dx
        mov ax, 0007h
        int 31h
        mov cx, 0FFFFh
        mov dx, 0FFFFh
        mov ax, 0008h
        int 31h
        mov cx, 0C0FAh              ; 32-bit, 4 GB
        mov ax, 0009h
        int 31h
        mov ax, 0501h
        xor bx, bx
        mov cx, 1000h
        int 31h
        jc fail_memory
        mov [chunk_at], cx
        mov [chunk_at+2], bx
        mov ax, [flat]
        mov [chunk_at+4], ax
        mov ax, 0000h
        mov cx, 1
        int 31h
        mov bx, ax
        mov cx, [chunk_at+2]
        mov dx, [chunk_at]
        mov ax, 0007h
        int 31h
        xor cx, cx
        mov dx, 0FFFh
        mov ax, 0008h
        int 31h
        mov es, bx
        mov esi, chunk
        xor edi, edi
        mov ecx, chunk_end - chunk
        cld
        rep movsb
        push ds
        pop es

        mov eax, [chunk_at]
        add eax, int31_high - chunk
        mov [int31_at], eax
        mov ax, [flat]
        mov [int31_at + 4], ax
        mov al, [mode]
        cmp al, 'F'
        jne .not_fault
        mov eax, [chunk_at]
        add eax, bad_selector - chunk
        mov [chunk_at], eax
        call far [chunk_at]
.not_fault:

        ; The reference value with interrupts off; by the time a real-mode crossing (a far
        ; call, 0301h) comes after it, the machine no longer watches for ticks, so the hook
        ; below, made from the code above 1 MB, stops the CPU there to start watching again.
        mov ax, 0900h
        int 31h
        call far [chunk_at]
        mov [reference], eax
        call quiet_phase
        mov edi, call_block
        mov word [edi + 2Ah], far_return
        mov eax, [base]
        shr eax, 4
        mov [edi + 2Ch], ax
        mov ax, 0301h
        xor bh, bh
        xor ecx, ecx
        int 31h

        mov al, [mode]
        cmp al, 'P'
        je .hook08
        cmp al, 'T'
        je .hook1c
        cmp al, 'R'
        je .hook_real
        mov esi, t_usage
        call put_text
        mov ax, 4C02h
        int 21h
.hook08:
        mov bl, 08h
        mov esi, old08
        mov edx, tick08
        call hook
        jmp .hooked
.hook1c:
        mov bl, 1Ch
        mov esi, old1c
        mov edx, tick1c
        call hook
        jmp .hooked
.hook_real:
        mov ax, 0201h
        mov bl, 1Ch
        mov ecx, [base]
        shr ecx, 4
        mov edx, tick_real
        call far [int31_at]
.hooked:

        call quiet_phase            ; hooked, interrupts still off: no tick
        mov eax, [count]
        mov [quiet], eax

        mov ax, 0901h               ; interrupts on: the ticks come
        int 31h
        mov ebx, [gs:6Ch]
        add ebx, GIVE_UP
.spin:
        call round
        mov eax, [count]
        sub eax, [quiet]
        cmp eax, TICKS_WANTED
        jae .enough
        cmp [gs:6Ch], ebx
        jb .spin
.enough:
        mov ax, 0900h
        int 31h
        mov eax, [count]
        sub eax, [quiet]
        mov [ticks], eax
        ; The vectors as they were.
        mov al, [mode]
        cmp al, 'P'
        jne .not08
        mov ax, 0205h
        mov bl, 08h
        mov cx, [old08+4]
        mov edx, [old08]
        int 31h
.not08:
        cmp al, 'T'
        jne .not1c
        mov ax, 0205h
        mov bl, 1Ch
        mov cx, [old1c+4]
        mov edx, [old1c]
        int 31h
.not1c:
        cmp byte [mode], 'R'
        jne .report
        mov ax, 0201h
        mov bl, 1Ch
        mov cx, [old1c_real+2]
        mov dx, [old1c_real]
        int 31h
.report:
        mov ax, 0901h
        int 31h
        mov esi, t_quiet
        mov eax, [quiet]
        call put_line
        mov esi, t_ticks
        mov eax, [ticks]
        cmp eax, TICKS_WANTED
        jb .few
        mov esi, t_ticks_ok
        call put_text
        jmp .checks
.few:
        call put_line
.checks:
        mov esi, t_mismatches
        mov eax, [mismatches]
        call put_line
        mov esi, t_segments
        mov eax, [bad_segments]
        call put_line
        cmp byte [mode], 'P'
        jne .done
        mov esi, t_high
        movzx eax, byte [high_seen]
        call put_line
.done:
        mov ax, 4C00h
        int 21h

fail_memory:
        mov esi, t_no_memory
        call put_text
        mov ax, 4C03h
        int 21h

; hook: the protected-mode vector BL to this program's EDX; the old one kept at [ESI].
hook:
        push edx
        mov ax, 0204h
        int 31h
        mov [esi], edx
        mov [esi+4], cx
        pop edx
        mov cx, [code32]
        mov ax, 0205h
        call far [int31_at]
        ret

; quiet_phase: rounds of the checksum loop until the BIOS count has moved on QUIET_TICKS.
quiet_phase:
        mov ebx, [gs:6Ch]
        add ebx, QUIET_TICKS
.round:
        call round
        cmp [gs:6Ch], ebx
        jb .round
        ret

; round: one run of the checksum loop; a different value, or segment registers that no longer
; hold what they held, is counted.
round:
        pushad
        call far [chunk_at]
        mov [result], eax
        popad
        mov eax, [result]
        cmp eax, [reference]
        je .same
        inc dword [mismatches]
.same:
        mov ax, fs
        cmp ax, [data_sel]
        jne .bad
        cmp dword [fs:magic], 5EED1234h
        jne .bad
        mov ax, ss
        cmp ax, [stack32]
        jne .bad
        mov ax, ds
        cmp ax, [data_sel]
        jne .bad
        ret
.bad:
        inc dword [bad_segments]
        ret

; The protected-mode handlers (32-bit frames: EIP, CS, EFLAGS).
tick08:
        push ds
        push eax
        mov ds, [cs:data_sel]
        inc dword [count]
        mov ax, [flat]
        cmp ax, [esp + 12]
        jne .chain
        cmp dword [esp + 8], 10000h
        jb .chain
        mov byte [high_seen], 1
.chain:
        pop eax
        pop ds
        jmp far [cs:old08]

tick1c:
        push ds
        mov ds, [cs:data_sel]
        inc dword [count]
        pop ds
        jmp far [cs:old1c]

; The checksum loop, run from the block above 1 MB: every register in use, the carry live
; across a block's end, memory through DS, FS and the stack. EAX is the checksum.
chunk:
        CHECKSUM_ROUNDS
        retf
int31_high:
        int 31h
        retf
bad_selector:
        mov ax, 0FFFCh              ; a free LDT entry: loading it faults
        mov es, ax
        retf
chunk_end:

; put_text: ESI = NUL-terminated text; put_line: the text, then EAX in decimal and CR LF.
put_text:
        push eax
        push edx
.next:
        lodsb
        test al, al
        jz .end
        mov dl, al
        mov ah, 02h
        int 21h
        jmp .next
.end:
        pop edx
        pop eax
        ret

put_line:
        call put_text
        push eax
        push ebx
        push ecx
        push edx
        mov ebx, 10
        xor ecx, ecx
.divide:
        xor edx, edx
        div ebx
        push edx
        inc ecx
        test eax, eax
        jnz .divide
.digit:
        pop edx
        add dl, '0'
        mov ah, 02h
        int 21h
        loop .digit
        mov dl, 13
        int 21h
        mov dl, 10
        int 21h
        pop edx
        pop ecx
        pop ebx
        pop eax
        ret

t_no_host db 'no 32-bit DPMI host', 13, 10, '$'
t_usage db 'usage: PMTICK P|T|R|F', 13, 10, 0
t_no_memory db 'no memory above 1 MB', 13, 10, 0
t_quiet db 'ticks with interrupts off ', 0
t_ticks db 'ticks ', 0
t_ticks_ok db 'ticks enough', 13, 10, 0
t_mismatches db 'checksum mismatches ', 0
t_segments db 'segment faults ', 0
t_high db 'interrupted above 64 KB ', 0

        align 4
magic dd 5EED1234h
scratch dd 0
reference dd 0
result dd 0
count dd 0
quiet dd 0
ticks dd 0
mismatches dd 0
bad_segments dd 0
chunk_at dd 0
        dw 0
int31_at dd 0
        dw 0
old08 dd 0
        dw 0
old1c dd 0
        dw 0
old1c_real dd 0
entry dd 0
base dd 0
data_sel dw 0
code32 dw 0
stack32 dw 0
flat dw 0
host_data dw 0
mode db 0
call_block times 32h db 0
high_seen db 0
        align 16
stack times 1024 db 0
stack_top:
