/* A program of many small functions (arithmetic, loops, arrays, structs, strings) that the
   Smaller C compiler built for DOS compiles, for comparison with the same compiler built for
   the host. */
int printf(char* format, ...);
struct point { int x; int y; };
static int table[64];

int sum0(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 6 - (i >> 1);
    return s ^ 202;
}

void fill1(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 23 + i) % 62;
}

int walk2(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 9) p->x -= 1; else p->y += p->x;
    }
    return p->x + p->y;
}

int count3(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum4(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 6 - (i >> 3);
    return s ^ 29;
}

void fill5(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 19 + i) % 104;
}

int walk6(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 7) p->x -= 1; else p->y += p->x;
    }
    return p->x + p->y;
}

int count7(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum8(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 7 - (i >> 2);
    return s ^ 35;
}

void fill9(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 10 + i) % 73;
}

int walk10(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 40) p->x -= 4; else p->y += p->x;
    }
    return p->x + p->y;
}

int count11(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum12(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 1 - (i >> 3);
    return s ^ 63;
}

void fill13(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 10 + i) % 199;
}

int walk14(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 8) p->x -= 4; else p->y += p->x;
    }
    return p->x + p->y;
}

int count15(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum16(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 1 - (i >> 1);
    return s ^ 23;
}

void fill17(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 20 + i) % 84;
}

int walk18(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 23) p->x -= 4; else p->y += p->x;
    }
    return p->x + p->y;
}

int count19(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum20(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 3 - (i >> 3);
    return s ^ 60;
}

void fill21(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 21 + i) % 128;
}

int walk22(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 40) p->x -= 2; else p->y += p->x;
    }
    return p->x + p->y;
}

int count23(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum24(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 2 - (i >> 3);
    return s ^ 96;
}

void fill25(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 14 + i) % 74;
}

int walk26(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 40) p->x -= 1; else p->y += p->x;
    }
    return p->x + p->y;
}

int count27(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum28(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 1 - (i >> 3);
    return s ^ 105;
}

void fill29(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 18 + i) % 186;
}

int walk30(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 32) p->x -= 3; else p->y += p->x;
    }
    return p->x + p->y;
}

int count31(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum32(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 8 - (i >> 3);
    return s ^ 232;
}

void fill33(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 14 + i) % 126;
}

int walk34(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 20) p->x -= 2; else p->y += p->x;
    }
    return p->x + p->y;
}

int count35(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum36(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 4 - (i >> 1);
    return s ^ 153;
}

void fill37(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 19 + i) % 176;
}

int walk38(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 26) p->x -= 4; else p->y += p->x;
    }
    return p->x + p->y;
}

int count39(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum40(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 5 - (i >> 3);
    return s ^ 37;
}

void fill41(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 6 + i) % 181;
}

int walk42(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 31) p->x -= 2; else p->y += p->x;
    }
    return p->x + p->y;
}

int count43(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum44(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 6 - (i >> 1);
    return s ^ 250;
}

void fill45(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 16 + i) % 60;
}

int walk46(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 47) p->x -= 1; else p->y += p->x;
    }
    return p->x + p->y;
}

int count47(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum48(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 9 - (i >> 3);
    return s ^ 160;
}

void fill49(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 13 + i) % 139;
}

int walk50(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 43) p->x -= 4; else p->y += p->x;
    }
    return p->x + p->y;
}

int count51(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum52(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 8 - (i >> 1);
    return s ^ 47;
}

void fill53(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 11 + i) % 171;
}

int walk54(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 49) p->x -= 1; else p->y += p->x;
    }
    return p->x + p->y;
}

int count55(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum56(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 1 - (i >> 3);
    return s ^ 158;
}

void fill57(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 23 + i) % 197;
}

int walk58(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 48) p->x -= 4; else p->y += p->x;
    }
    return p->x + p->y;
}

int count59(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum60(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 5 - (i >> 3);
    return s ^ 197;
}

void fill61(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 31 + i) % 138;
}

int walk62(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 6) p->x -= 4; else p->y += p->x;
    }
    return p->x + p->y;
}

int count63(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum64(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 6 - (i >> 1);
    return s ^ 59;
}

void fill65(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 18 + i) % 65;
}

int walk66(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 18) p->x -= 3; else p->y += p->x;
    }
    return p->x + p->y;
}

int count67(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum68(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 3 - (i >> 3);
    return s ^ 126;
}

void fill69(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 15 + i) % 150;
}

int walk70(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 36) p->x -= 1; else p->y += p->x;
    }
    return p->x + p->y;
}

int count71(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum72(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 3 - (i >> 2);
    return s ^ 205;
}

void fill73(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 20 + i) % 121;
}

int walk74(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 13) p->x -= 4; else p->y += p->x;
    }
    return p->x + p->y;
}

int count75(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum76(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 9 - (i >> 2);
    return s ^ 212;
}

void fill77(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 14 + i) % 147;
}

int walk78(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 19) p->x -= 2; else p->y += p->x;
    }
    return p->x + p->y;
}

int count79(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum80(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 2 - (i >> 1);
    return s ^ 77;
}

void fill81(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 10 + i) % 109;
}

int walk82(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 5) p->x -= 4; else p->y += p->x;
    }
    return p->x + p->y;
}

int count83(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum84(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 3 - (i >> 2);
    return s ^ 144;
}

void fill85(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 3 + i) % 87;
}

int walk86(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 31) p->x -= 3; else p->y += p->x;
    }
    return p->x + p->y;
}

int count87(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum88(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 6 - (i >> 1);
    return s ^ 27;
}

void fill89(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 17 + i) % 193;
}

int walk90(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 30) p->x -= 4; else p->y += p->x;
    }
    return p->x + p->y;
}

int count91(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum92(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 7 - (i >> 2);
    return s ^ 53;
}

void fill93(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 18 + i) % 152;
}

int walk94(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 8) p->x -= 2; else p->y += p->x;
    }
    return p->x + p->y;
}

int count95(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum96(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 2 - (i >> 1);
    return s ^ 225;
}

void fill97(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 8 + i) % 78;
}

int walk98(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 26) p->x -= 1; else p->y += p->x;
    }
    return p->x + p->y;
}

int count99(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum100(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 2 - (i >> 1);
    return s ^ 77;
}

void fill101(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 20 + i) % 75;
}

int walk102(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 28) p->x -= 1; else p->y += p->x;
    }
    return p->x + p->y;
}

int count103(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum104(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 2 - (i >> 1);
    return s ^ 192;
}

void fill105(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 7 + i) % 114;
}

int walk106(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 27) p->x -= 3; else p->y += p->x;
    }
    return p->x + p->y;
}

int count107(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum108(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 8 - (i >> 1);
    return s ^ 59;
}

void fill109(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 30 + i) % 174;
}

int walk110(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 34) p->x -= 4; else p->y += p->x;
    }
    return p->x + p->y;
}

int count111(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum112(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 8 - (i >> 2);
    return s ^ 43;
}

void fill113(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 7 + i) % 76;
}

int walk114(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 26) p->x -= 3; else p->y += p->x;
    }
    return p->x + p->y;
}

int count115(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum116(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 8 - (i >> 3);
    return s ^ 82;
}

void fill117(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 19 + i) % 55;
}

int walk118(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 18) p->x -= 3; else p->y += p->x;
    }
    return p->x + p->y;
}

int count119(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum120(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 3 - (i >> 3);
    return s ^ 13;
}

void fill121(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 27 + i) % 185;
}

int walk122(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 24) p->x -= 1; else p->y += p->x;
    }
    return p->x + p->y;
}

int count123(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum124(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 5 - (i >> 3);
    return s ^ 187;
}

void fill125(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 8 + i) % 141;
}

int walk126(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 19) p->x -= 3; else p->y += p->x;
    }
    return p->x + p->y;
}

int count127(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum128(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 4 - (i >> 3);
    return s ^ 99;
}

void fill129(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 28 + i) % 111;
}

int walk130(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 30) p->x -= 2; else p->y += p->x;
    }
    return p->x + p->y;
}

int count131(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum132(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 4 - (i >> 3);
    return s ^ 252;
}

void fill133(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 14 + i) % 57;
}

int walk134(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 6) p->x -= 3; else p->y += p->x;
    }
    return p->x + p->y;
}

int count135(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum136(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 8 - (i >> 2);
    return s ^ 99;
}

void fill137(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 25 + i) % 138;
}

int walk138(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 33) p->x -= 3; else p->y += p->x;
    }
    return p->x + p->y;
}

int count139(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum140(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 6 - (i >> 1);
    return s ^ 112;
}

void fill141(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 6 + i) % 108;
}

int walk142(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 35) p->x -= 2; else p->y += p->x;
    }
    return p->x + p->y;
}

int count143(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum144(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 6 - (i >> 1);
    return s ^ 247;
}

void fill145(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 22 + i) % 50;
}

int walk146(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 35) p->x -= 3; else p->y += p->x;
    }
    return p->x + p->y;
}

int count147(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum148(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 2 - (i >> 3);
    return s ^ 61;
}

void fill149(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 15 + i) % 101;
}

int walk150(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 35) p->x -= 2; else p->y += p->x;
    }
    return p->x + p->y;
}

int count151(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum152(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 7 - (i >> 3);
    return s ^ 170;
}

void fill153(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 5 + i) % 151;
}

int walk154(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 34) p->x -= 4; else p->y += p->x;
    }
    return p->x + p->y;
}

int count155(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum156(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 2 - (i >> 3);
    return s ^ 81;
}

void fill157(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 8 + i) % 82;
}

int walk158(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 6) p->x -= 2; else p->y += p->x;
    }
    return p->x + p->y;
}

int count159(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int sum160(int a, int b) {
    int i, s = 0;
    for (i = a; i < b; i++) s += i * 8 - (i >> 3);
    return s ^ 74;
}

void fill161(int seed) {
    int i;
    for (i = 0; i < 64; i++) table[i] = (seed * 22 + i) % 171;
}

int walk162(struct point* p, int steps) {
    while (steps-- > 0) {
        if (p->x > 47) p->x -= 3; else p->y += p->x;
    }
    return p->x + p->y;
}

int count163(char* s, char c) {
    int k = 0;
    while (*s) { if (*s == c) k++; s++; }
    return k;
}

int main(void) {
    struct point p;
    int total = 0;
    total += sum0(0, 10);
    fill1(1); total += table[1];
    p.x = 2; p.y = 1; total += walk2(&p, 5);
    total += count3("kelvash compiles", 'o');
    total += sum4(4, 14);
    fill5(5); total += table[5];
    p.x = 6; p.y = 1; total += walk6(&p, 5);
    total += count7("kelvash compiles", 'i');
    total += sum8(8, 18);
    fill9(9); total += table[9];
    p.x = 10; p.y = 1; total += walk10(&p, 5);
    total += count11("kelvash compiles", 'e');
    total += sum12(12, 22);
    fill13(13); total += table[13];
    p.x = 14; p.y = 1; total += walk14(&p, 5);
    total += count15("kelvash compiles", 'a');
    total += sum16(16, 26);
    fill17(17); total += table[17];
    p.x = 18; p.y = 1; total += walk18(&p, 5);
    total += count19("kelvash compiles", 'u');
    total += sum20(20, 30);
    fill21(21); total += table[21];
    p.x = 22; p.y = 1; total += walk22(&p, 5);
    total += count23("kelvash compiles", 'o');
    total += sum24(24, 34);
    fill25(25); total += table[25];
    p.x = 26; p.y = 1; total += walk26(&p, 5);
    total += count27("kelvash compiles", 'i');
    total += sum28(28, 38);
    fill29(29); total += table[29];
    p.x = 30; p.y = 1; total += walk30(&p, 5);
    total += count31("kelvash compiles", 'e');
    total += sum32(32, 42);
    fill33(33); total += table[33];
    p.x = 34; p.y = 1; total += walk34(&p, 5);
    total += count35("kelvash compiles", 'a');
    total += sum36(36, 46);
    fill37(37); total += table[37];
    p.x = 38; p.y = 1; total += walk38(&p, 5);
    total += count39("kelvash compiles", 'u');
    total += sum40(40, 50);
    fill41(41); total += table[41];
    p.x = 42; p.y = 1; total += walk42(&p, 5);
    total += count43("kelvash compiles", 'o');
    total += sum44(44, 54);
    fill45(45); total += table[45];
    p.x = 46; p.y = 1; total += walk46(&p, 5);
    total += count47("kelvash compiles", 'i');
    total += sum48(48, 58);
    fill49(49); total += table[49];
    p.x = 50; p.y = 1; total += walk50(&p, 5);
    total += count51("kelvash compiles", 'e');
    total += sum52(52, 62);
    fill53(53); total += table[53];
    p.x = 54; p.y = 1; total += walk54(&p, 5);
    total += count55("kelvash compiles", 'a');
    total += sum56(56, 66);
    fill57(57); total += table[57];
    p.x = 58; p.y = 1; total += walk58(&p, 5);
    total += count59("kelvash compiles", 'u');
    total += sum60(60, 70);
    fill61(61); total += table[61];
    p.x = 62; p.y = 1; total += walk62(&p, 5);
    total += count63("kelvash compiles", 'o');
    total += sum64(64, 74);
    fill65(65); total += table[1];
    p.x = 66; p.y = 1; total += walk66(&p, 5);
    total += count67("kelvash compiles", 'i');
    total += sum68(68, 78);
    fill69(69); total += table[5];
    p.x = 70; p.y = 1; total += walk70(&p, 5);
    total += count71("kelvash compiles", 'e');
    total += sum72(72, 82);
    fill73(73); total += table[9];
    p.x = 74; p.y = 1; total += walk74(&p, 5);
    total += count75("kelvash compiles", 'a');
    total += sum76(76, 86);
    fill77(77); total += table[13];
    p.x = 78; p.y = 1; total += walk78(&p, 5);
    total += count79("kelvash compiles", 'u');
    total += sum80(80, 90);
    fill81(81); total += table[17];
    p.x = 82; p.y = 1; total += walk82(&p, 5);
    total += count83("kelvash compiles", 'o');
    total += sum84(84, 94);
    fill85(85); total += table[21];
    p.x = 86; p.y = 1; total += walk86(&p, 5);
    total += count87("kelvash compiles", 'i');
    total += sum88(88, 98);
    fill89(89); total += table[25];
    p.x = 90; p.y = 1; total += walk90(&p, 5);
    total += count91("kelvash compiles", 'e');
    total += sum92(92, 102);
    fill93(93); total += table[29];
    p.x = 94; p.y = 1; total += walk94(&p, 5);
    total += count95("kelvash compiles", 'a');
    total += sum96(96, 106);
    fill97(97); total += table[33];
    p.x = 98; p.y = 1; total += walk98(&p, 5);
    total += count99("kelvash compiles", 'u');
    total += sum100(100, 110);
    fill101(101); total += table[37];
    p.x = 102; p.y = 1; total += walk102(&p, 5);
    total += count103("kelvash compiles", 'o');
    total += sum104(104, 114);
    fill105(105); total += table[41];
    p.x = 106; p.y = 1; total += walk106(&p, 5);
    total += count107("kelvash compiles", 'i');
    total += sum108(108, 118);
    fill109(109); total += table[45];
    p.x = 110; p.y = 1; total += walk110(&p, 5);
    total += count111("kelvash compiles", 'e');
    total += sum112(112, 122);
    fill113(113); total += table[49];
    p.x = 114; p.y = 1; total += walk114(&p, 5);
    total += count115("kelvash compiles", 'a');
    total += sum116(116, 126);
    fill117(117); total += table[53];
    p.x = 118; p.y = 1; total += walk118(&p, 5);
    total += count119("kelvash compiles", 'u');
    total += sum120(120, 130);
    fill121(121); total += table[57];
    p.x = 122; p.y = 1; total += walk122(&p, 5);
    total += count123("kelvash compiles", 'o');
    total += sum124(124, 134);
    fill125(125); total += table[61];
    p.x = 126; p.y = 1; total += walk126(&p, 5);
    total += count127("kelvash compiles", 'i');
    total += sum128(128, 138);
    fill129(129); total += table[1];
    p.x = 130; p.y = 1; total += walk130(&p, 5);
    total += count131("kelvash compiles", 'e');
    total += sum132(132, 142);
    fill133(133); total += table[5];
    p.x = 134; p.y = 1; total += walk134(&p, 5);
    total += count135("kelvash compiles", 'a');
    total += sum136(136, 146);
    fill137(137); total += table[9];
    p.x = 138; p.y = 1; total += walk138(&p, 5);
    total += count139("kelvash compiles", 'u');
    total += sum140(140, 150);
    fill141(141); total += table[13];
    p.x = 142; p.y = 1; total += walk142(&p, 5);
    total += count143("kelvash compiles", 'o');
    total += sum144(144, 154);
    fill145(145); total += table[17];
    p.x = 146; p.y = 1; total += walk146(&p, 5);
    total += count147("kelvash compiles", 'i');
    total += sum148(148, 158);
    fill149(149); total += table[21];
    p.x = 150; p.y = 1; total += walk150(&p, 5);
    total += count151("kelvash compiles", 'e');
    total += sum152(152, 162);
    fill153(153); total += table[25];
    p.x = 154; p.y = 1; total += walk154(&p, 5);
    total += count155("kelvash compiles", 'a');
    total += sum156(156, 166);
    fill157(157); total += table[29];
    p.x = 158; p.y = 1; total += walk158(&p, 5);
    total += count159("kelvash compiles", 'u');
    total += sum160(160, 170);
    fill161(161); total += table[33];
    p.x = 162; p.y = 1; total += walk162(&p, 5);
    total += count163("kelvash compiles", 'o');
    printf("%d\n", total);
    return 0;
}
