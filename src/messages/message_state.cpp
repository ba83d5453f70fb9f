// The message layer's one state record.
#include "messages/message_state.h"

MessageState messageState;
