// The swap mode: the kernel here never takes a program over, so it starts unavailable.
#include "swap_mode.h"

