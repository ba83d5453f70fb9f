; CPUBENCH.COM W N: runs workload W (a letter) for N rounds and ends with code 0 (1 for an
; unknown workload, 2 when the sieve finds the wrong number of primes). The benchmark times it
; and counts the instructions from the rounds; each workload's comment says how many a round is.
        cpu 386
        org 100h
start:
        mov si, 81h
.blank:
        cmp byte [si], ' '
        jne .letter
        inc si
        jmp .blank
.letter:
        mov bl, [si]
        inc si
        call parse_decimal
        test ax, ax
        jnz .rounds
        inc ax
.rounds:
        mov bp, ax                      ; BP = rounds, every workload counts it down
        mov ax, cs
        add ax, 1000h
        mov [far_segment], ax           ; the 64 KB above the program: data of its own
        mov [code_segment], cs
        or bl, 20h
        sub bl, 'a'
        cmp bl, workload_count
        jae .unknown
        xor bh, bh
        add bx, bx
        call [workloads + bx]
        mov ax, 4C00h
        int 21h
.unknown:
        mov ax, 4C01h
        int 21h

workloads:
        dw register_loop, crc32, sieve, far_calls, far_variable, near_variable, string_mix
        dw short_movsb, long_stosb, self_modify, get_time
workload_count equ ($ - workloads) / 2

; a: 65536 x 4 instructions per round, registers only.
register_loop:
        xor cx, cx
.inner:
        add ax, bx
        inc bx
        dec cx
        jnz .inner
        dec bp
        jnz register_loop
        ret

; b: CRC-32 of the program's 64 KB segment through a 1 KB table, 65536 x 9 per round.
crc32:
        mov di, crc_table               ; the table of the reflected polynomial EDB88320h
        xor ecx, ecx
.entry:
        mov eax, ecx
        mov dl, 8
.bit:
        shr eax, 1
        jnc .even
        xor eax, 0EDB88320h
.even:
        dec dl
        jnz .bit
        stosd
        inc cl
        jnz .entry
        mov eax, -1
.round:
        xor si, si
        xor cx, cx
.byte:
        mov bl, al
        xor bl, [si]
        xor bh, bh
        shr eax, 8
        shl bx, 2
        xor eax, [crc_table + bx]
        inc si
        dec cx
        jnz .byte
        dec bp
        jnz .round
        ret

; c: sieve of Eratosthenes over 60000 flags in the far segment; the benchmark counts a round
; as 30000 x 4 (clearing) + 243 x 5 (candidates) + 54 x 3 (primes to 244) + marks x 4.
SIEVE_SIZE equ 60000
sieve:
        push ds
        mov ds, [far_segment]
.round:
        xor di, di
        mov cx, SIEVE_SIZE / 2
        mov ax, 0101h
.clear:
        mov [di], ax
        add di, 2
        dec cx
        jnz .clear
        mov bx, 2
.candidate:
        cmp byte [bx], 0
        je .next
        mov ax, bx
        mul bx
        mov di, ax
.mark:
        mov byte [di], 0
        add di, bx
        cmp di, SIEVE_SIZE
        jb .mark
.next:
        inc bx
        cmp bx, 245
        jb .candidate
        dec bp
        jnz .round
        ; 6057 primes below 60000 (flags 0 and 1 are not cleared, so 6059 set)
        xor si, si
        xor dx, dx
        mov cx, SIEVE_SIZE
.count:
        lodsb
        add dl, al
        adc dh, 0
        loop .count
        pop ds
        cmp dx, 6059
        je .right
        mov ax, 4C02h
        int 21h
.right:
        ret

; d: 1000 far calls of a routine that adds to a word in memory (5 per call), then an INT 21h
; (5 more) per round.
far_calls:
        mov cx, 1000
.call:
        call far [counter_routine]
        dec cx
        jnz .call
        mov ah, 19h
        int 21h
        dec bp
        jnz far_calls
        ret
add_counter:
        add word [counter], 1
        retf

; e: adds to a word in the far segment, 65536 x 3 per round.
far_variable:
        push es
        mov es, [far_segment]
.round:
        xor cx, cx
.add:
        add [es:0], ax
        dec cx
        jnz .add
        dec bp
        jnz .round
        pop es
        ret

; f: adds to a word stored between this code and the next, 65536 x 3 per round.
near_variable:
        xor cx, cx
.add:
        add [near_word], ax
        dec cx
        jnz .add
        dec bp
        jnz near_variable
        ret
near_word: dw 0
near_after:
        ret

; g: MOVSB, STOSB, CMPSB, SCASB in the far segment, 65536 x 8 per round.
string_mix:
        push ds
        push es
        mov ds, [cs:far_segment]
        mov es, [cs:far_segment]
        cld
        xor si, si
        mov di, 4000h
.round:
        xor cx, cx
.step:
        movsb
        stosb
        cmpsb
        scasb
        and si, 3FFFh
        and di, 7FFFh
        dec cx
        jnz .step
        dec bp
        jnz .round
        pop es
        pop ds
        ret

; h: 1000 REP MOVSB of 16 bytes per round; a copy is 3 + 16 + 2 instructions.
short_movsb:
        push ds
        push es
        mov ds, [cs:far_segment]
        mov es, [cs:far_segment]
        cld
.round:
        mov dx, 1000
.copy:
        mov si, 100h
        mov di, 200h
        mov cx, 16
        rep movsb
        dec dx
        jnz .copy
        dec bp
        jnz .round
        pop es
        pop ds
        ret

; i: REP STOSB of 32 KB per round, 32768 + 4 instructions.
long_stosb:
        push es
        mov es, [far_segment]
        cld
        mov al, 0AAh
.round:
        xor di, di
        mov cx, 8000h
        rep stosb
        dec bp
        jnz .round
        pop es
        ret

; j: 1000 patches per round of an instruction that then runs: 10 instructions a patch. The sum
; is checked against the same sum added without patching.
self_modify:
        xor dx, dx
        xor di, di
.round:
        mov cx, 1000
.patch:
        mov [.patched + 2], cx
        add dx, cx
        nop
        nop
.patched:
        add di, 1234h
        nop
        nop
        nop
        dec cx
        jnz .patch
        dec bp
        jnz .round
        cmp dx, di
        je .same
        mov ax, 4C03h
        int 21h
.same:
        ret

; k: INT 21h 2Ch (get time) round trips, 4 instructions each.
get_time:
        mov ah, 2Ch
        int 21h
        dec bp
        jnz get_time
        ret

counter_routine: dw add_counter
code_segment:    dw 0
counter:         dw 0
far_segment:     dw 0

%include "dos.inc"

        align 4
crc_table:
