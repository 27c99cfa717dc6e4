// Built like a file of ui/: it must not compile, GStreamer is the device
// layer's alone.
#include "frm_principal.h"

#include <gst/gst.h>

int probe() { return GST_VERSION_MAJOR; }
