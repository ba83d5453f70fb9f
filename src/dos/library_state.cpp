// The system library's one state record.
#include "dos/library_state.h"

DosLibrary dosLibrary;
