# The Debian packages each purpose needs; each list is written here once.
# Sourced by the scripts; the sound server is chosen by scripts/lib/sound.sh.

# Building the program.
build_packages=(make g++ cmake pkg-config ccache qt6-base-dev libgstreamer1.0-dev
  libgstreamer-plugins-base1.0-dev libcdio-dev libxcb1-dev)

# Running it: what the Debian package depends on or recommends (the libraries
# come with the development packages above), the toolkit's X11 plugin and a
# font (recommended by Qt's own packages, left out by --no-install-recommends),
# and xdpyinfo, with which scripts/run checks the display first.
run_packages=(gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-x timgm6mb-soundfont
  qt6-translations-l10n qt6-qpa-plugins fonts-dejavu-core x11-utils)

# The test desktop and the tests' own tools (the test programs are built with
# the lists above; libfuse3-dev serves a test that makes a slow file system;
# llvm brings llvm-symbolizer, with which the sanitizers name the frames of
# the system's libraries, which the suppressions go by, and libc6-dbg the
# names in the dynamic loader, where libraries' constructors run from; weston
# and xwayland make the test desktop's Wayland session).
desktop_packages=(xvfb xauth openbox xdotool x11-utils x11-xserver-utils imagemagick pulseaudio-utils
  dbus-daemon dbus-x11 at-spi2-core python3-pyatspi gstreamer1.0-tools python3-numpy
  desktop-file-utils appstream groff-base man-db libfuse3-dev llvm libc6-dbg weston xwayland)

# The two sound servers the test desktop can run.
pulseaudio_packages=(pulseaudio)
pipewire_packages=(pipewire wireplumber pipewire-pulse)

# Making the Debian package (beside the Build-Depends of debian/control).
package_packages=(dpkg-dev lintian)

# The measurements of bench/run: the other players and the measuring tools;
# and for bench/fuzz, clang and its fuzzer runtime.
bench_packages=(mpv ffmpeg gstreamer1.0-plugins-base-apps gstreamer1.0-tools xdotool time clang libclang-rt-14-dev)
