"""The programs compared: which run on which file, and the command line
each is started with."""

import os

from media import VIDEO_720P

PEERS = ["gst-play-scaled", "gst-launch-scaled", "mpv-x11-scaled", "gst-play", "gst-play-x", "mpv", "mpv-x11",
         "ffplay", "playbin", "direct", "floor"]
PEER_LABEL = {
    "gst-play-scaled": "gst-play-1.0, X11 scaled to the panel",
    "gst-launch-scaled": "gst-launch-1.0 playbin, X11 scaled to the panel",
    "mpv-x11-scaled": "mpv --vo=x11 at the panel's size",
    "gst-play": "gst-play-1.0",
    "gst-play-x": "gst-play-1.0 --videosink=ximagesink",
    "mpv": "mpv",
    "mpv-x11": "mpv --vo=x11",
    "ffplay": "ffplay -autoexit",
    "playbin": "gst-launch-1.0 playbin",
    "direct": "gst-launch-1.0 direct pipeline",
    "floor": "decode-only floor",
}
# Peers that draw the picture at the size of our video panel.
SCALED = ["gst-play-scaled", "gst-launch-scaled", "mpv-x11-scaled"]
# A direct pipeline for the plain sound files, without the decoding bin.
DIRECT = {
    "audio-44k-stereo.wav": ["wavparse"],
    "audio-128k.mp3": ["mpegaudioparse", "!", "mpg123audiodec"],
}
# ffplay's audio goes through SDL: send it to the same sound server.
PEER_ENV = {"ffplay": {"SDL_AUDIODRIVER": "pulseaudio"}}


def scaled_sink(panel):
    w, h = panel
    return (f"videoconvert ! videoscale add-borders=false ! video/x-raw,width={w},height={h} ! "
            "ximagesink handle-events=false")


def play_command(build, player, path, has_video, has_audio, panel=None):
    if player == "sonarium":
        return [f"{build}/bench/bench_play", "play", path]
    if player == "gst-play":
        return ["gst-play-1.0", "--no-interactive", path]
    if player == "gst-play-x":
        return ["gst-play-1.0", "--no-interactive", "--videosink=ximagesink", path]
    if player == "mpv":
        return ["mpv", "--no-config", "--really-quiet", path]
    if player == "mpv-x11":
        return ["mpv", "--no-config", "--really-quiet", "--vo=x11", path]
    if player == "gst-play-scaled":
        return ["gst-play-1.0", "--no-interactive", "--videosink=" + scaled_sink(panel), path]
    if player == "gst-launch-scaled":
        return ["gst-launch-1.0", "-q", "playbin", "uri=file://" + path, "video-sink=" + scaled_sink(panel)]
    if player == "mpv-x11-scaled":
        w, h = panel
        return ["mpv", "--no-config", "--really-quiet", "--vo=x11", f"--geometry={w}x{h}", "--no-keepaspect",
                "--no-keepaspect-window", path]
    if player == "playbin":
        return ["gst-launch-1.0", "-q", "playbin", "uri=file://" + path]
    if player == "direct":
        name = os.path.basename(path)
        return (["gst-launch-1.0", "-q", "filesrc", f"location={path}", "!"] + DIRECT[name] +
                ["!", "audioconvert", "!", "audioresample", "!", "pulsesink"])
    if player == "ffplay":
        # Without a picture ffplay would draw the sound's waves in a window:
        # for sound files it runs without a window, the cheapest it can.
        return ["ffplay", "-autoexit", "-loglevel", "quiet"] + ([] if has_video else ["-nodisp"]) + [path]
    if player == "floor":
        streams = int(has_video) + int(has_audio)
        sinks = []
        for _ in range(streams):
            sinks += ["d.", "!", "fakesink", "sync=false"]
        return ["gst-launch-1.0", "-q", "filesrc", f"location={path}", "!", "decodebin", "name=d"] + sinks
    raise ValueError(player)


def players_for(has_video, name):
    """Which players run on a file: the X11 variants of the peers only differ
    from their defaults where there is a picture; the default (OpenGL) video
    outputs run on the 720p file only, to keep the run's length in bounds."""
    if name.endswith(".mid"):
        # mpv and ffplay have no MIDI decoder (ffplay then idles silently).
        return ["sonarium", "gst-play", "playbin", "floor"]
    if not has_video:
        return ["sonarium", "gst-play", "mpv", "ffplay", "playbin"] + (["direct"] if name in DIRECT else []) + ["floor"]
    if name == VIDEO_720P:
        return ["sonarium"] + SCALED + ["gst-play", "gst-play-x", "mpv", "mpv-x11", "ffplay", "floor"]
    return ["sonarium"] + SCALED + ["gst-play-x", "mpv-x11", "ffplay", "floor"]


def window_starters(build, media):
    """The programs timed from their start to a mapped window: Sonarium and
    mpv with nothing open (the two are also measured idle this way), ffplay
    on the WAV file."""
    return {
        "sonarium": [f"{build}/app/sonarium"],
        "mpv": ["mpv", "--no-config", "--really-quiet", "--force-window", "--idle=yes"],
        "ffplay": ["ffplay", "-loglevel", "quiet", os.path.join(media, "audio-44k-stereo.wav")],
    }


def preroll_reference_command(path, has_video, scaled, panel):
    """gst-launch's playbin on PATH, whose own report gives the time from
    PAUSED requested to PREROLLED: a video's picture at its own size, or
    (SCALED) at the size of our panel."""
    argv = ["gst-launch-1.0", "playbin", "uri=file://" + path]
    if has_video:
        argv.append("video-sink=" + (scaled_sink(panel) if scaled else "ximagesink"))
    return argv


def paused_command(path):
    """mpv opening PATH paused, drawing with its X11 output."""
    return ["mpv", "--no-config", "--really-quiet", "--pause", "--vo=x11", path]
