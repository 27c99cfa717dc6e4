// Built like a file of ui/: the device layer's public headers, which is all
// the program may see of it, compile.
#include "frm_principal.h"

#include "device_open.h"

int probe() { return static_cast<int>(sonarium::media::OpenRequest().kind); }
