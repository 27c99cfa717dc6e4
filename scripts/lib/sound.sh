# The sound servers: the one the player plays to, and the ones the test
# desktop can run privately. Sourced after lib/apt.sh and lib/packages.sh.
#
# A machine whose sessions have a sound server keeps it alone: PipeWire's
# pulse server installed beside PulseAudio (or PulseAudio beside it) takes
# over the user's session at the next login, so a second one is added only
# to a machine that has neither.

machine_has_sound_server() {
  installed pulseaudio || installed pipewire-pulse
}

# Whether the machine had one before this set-up began: "scripts/setup run
# test" on a machine with neither first adds the player's server, and the
# test desktop's choice must still be the one for a machine with neither.
machine_had_sound_server=0
machine_has_sound_server && machine_had_sound_server=1

# For playing: one sound server when the machine has none, PulseAudio if it
# can be installed without removing anything, PipeWire's otherwise.
add_player_sound_server() {
  [ "$machine_had_sound_server" -eq 1 ] && return 0
  if can_add "${pulseaudio_packages[@]}"; then
    add_packages "${pulseaudio_packages[@]}"
  else
    add_packages "${pipewire_packages[@]}"
  fi
}

# For the test desktop: on a machine with neither, both servers when they
# can be installed without removing anything (the two passes then run one on
# each), otherwise the one that can; on a machine with one, the parts that
# one lacks.
add_test_sound_servers() {
  if [ "$machine_had_sound_server" -eq 0 ]; then
    local added=0
    if can_add "${pulseaudio_packages[@]}"; then
      add_packages "${pulseaudio_packages[@]}" && added=1
    fi
    if can_add "${pipewire_packages[@]}"; then
      add_packages "${pipewire_packages[@]}" && added=1
    fi
    if [ "$added" -eq 0 ]; then
      echo "No se instala ningún servidor de sonido: tanto PulseAudio como PipeWire quitarían paquetes de esta máquina, y Sonarium nunca quita paquetes; instale usted uno de los dos (pulseaudio, o pipewire wireplumber pipewire-pulse)." >&2
      return 1
    fi
    return 0
  fi
  if installed pipewire-pulse; then
    refuse_hint="el escritorio de pruebas necesita pipewire y wireplumber junto a pipewire-pulse" \
      add_packages "${pipewire_packages[@]}"
  fi
}

# What the test desktop can run here: "pulseaudio", "pipewire", both, or
# nothing, one a line.
test_sound_servers() {
  command -v pulseaudio >/dev/null && echo pulseaudio
  command -v pipewire >/dev/null && command -v wireplumber >/dev/null &&
    command -v pipewire-pulse >/dev/null && echo pipewire
  return 0
}
