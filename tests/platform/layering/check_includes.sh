#!/bin/sh
# Lists every include of GStreamer or libcdio in the program's own folders
# and fails when there is one (or when the folders cannot be read).
cd "$1" || exit 2
grep -rEn '#[[:space:]]*include[[:space:]]*<(gst|cdio)/' app ui desktop platform/vcl
[ $? -eq 1 ]
