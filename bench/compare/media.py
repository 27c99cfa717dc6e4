"""The media files the benchmark plays, as bench/compare/make_media writes
them."""

VIDEO_720P = "video-720p-h264.mov"
FILES = [
    # name, label, has video, has audio, seconds factor
    (VIDEO_720P, "720p25 H.264 + AAC (.mov)", True, True),
    ("video-576p-mpeg2.mpg", "576p25 MPEG-2 (.mpg)", True, True),
    ("video-480p-mpeg4.avi", "480p25 MPEG-4 (.avi)", True, True),
    ("audio-44k-stereo.wav", "WAV 44.1 kHz stereo", False, True),
    ("audio-128k.mp3", "MP3 128 kbit/s", False, True),
    ("music.mid", "MIDI", False, True),
]


def keep_only(names):
    """Narrows FILES to the files named in NAMES. FILES is changed in place,
    so that every module that imported it sees the narrowed list."""
    FILES[:] = [f for f in FILES if f[0] in names]
