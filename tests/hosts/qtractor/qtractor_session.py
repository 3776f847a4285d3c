#!/usr/bin/env python3
"""Qtractor session files and audio for the Qtractor round trip (README.md beside this file).

  qtractor_session.py programme OUT.wav
      writes the test programme: 4 s of loud stereo material at 48 kHz, 32-bit float
  qtractor_session.py make FORMAT PLUGIN SESSION.qtr [NAME=VALUE...]
      writes a session with Palvero alone on the Master bus; NAME=VALUE pairs go into the
      plug-in's saved parameter values (<params>) with no saved state beside them
  qtractor_session.py read FORMAT SESSION.qtr
      prints what a saved session holds for Palvero: one line per parameter Qtractor saved
      ("PARAM name value"), one per value in the plug-in's own saved state ("STATE id value")
  qtractor_session.py compare CAPTURE.wav EXPECTED.wav OTHER.wav
      lines the recording up with EXPECTED (the programme starts after silence), and prints the
      offset, the largest difference to EXPECTED over the programme and to OTHER likewise

FORMAT is CLAP, LV2 or VST (the VST 2 build). Qtractor writes its elements' attributes in a
different order on every save, so sessions are read as XML, never as text.
"""
import base64
import math
import random
import re
import struct
import sys
import xml.etree.ElementTree as ET
import zlib

SAMPLE_RATE_HZ = 48000
SILENCE_FRAMES = 1024
PROGRAMME_FRAMES = 4 * SAMPLE_RATE_HZ
LV2_URI = "https://korven-sona.com/plugins/palvero"
PLUGIN_TYPES = {"CLAP": "CLAP", "LV2": "LV2", "VST": "VST2"}

# The plug-in's parameters by ID, with the names hosts show and their defaults (plain 0..1).
PARAMETERS = [
    ("dbEnable", "Enable", 1.0),
    ("dbTrim", "Trim", 1.0),
    ("dbAmount", "Amount", 0.5),
    ("dbWide", "Wide", 0.3),
    ("dbBass", "Bass", 0.0),
    ("dbOut", "Out", 0.5),
]


def write_float_wav(path, left, right, rate=SAMPLE_RATE_HZ):
    frames = len(left)
    data = bytearray()
    for l, r in zip(left, right):
        data += struct.pack("<ff", l, r)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt ")
        f.write(struct.pack("<IHHIIHH", 16, 3, 2, rate, rate * 8, 8, 32))
        f.write(b"data" + struct.pack("<I", len(data)) + bytes(data))
    return frames


def read_float_wav(path):
    """Channels (a list of lists of floats) and rate of a 32-bit float WAV, plain or extensible."""
    with open(path, "rb") as f:
        raw = f.read()
    if raw[:4] != b"RIFF" or raw[8:12] != b"WAVE":
        raise ValueError(path + " is not a WAV file")
    at, channels, rate, fmt = 12, 0, 0, None
    while at + 8 <= len(raw):
        tag, size = raw[at:at + 4], struct.unpack("<I", raw[at + 4:at + 8])[0]
        body = raw[at + 8:at + 8 + size]
        if tag == b"fmt ":
            fmt, channels, rate = struct.unpack("<HHI", body[:8])
            bits = struct.unpack("<H", body[14:16])[0]
            if fmt == 0xFFFE:
                fmt = struct.unpack("<H", body[24:26])[0]
            if fmt != 3 or bits != 32:
                raise ValueError(path + " is not 32-bit float")
        elif tag == b"data" and fmt is not None:
            count = len(body) // 4
            samples = struct.unpack("<%df" % count, body[:count * 4])
            return [list(samples[c::channels]) for c in range(channels)], rate
        at += 8 + size + (size & 1)
    raise ValueError(path + " has no audio")


def programme(out_path):
    """Kick on every beat at 120 bpm, a snare burst on beats 2 and 4, hats on the off-beats over a
    chord that differs left and right, so the low band and the mid and side compressors all work.
    Peaks at -1 dBFS, with silence at both ends."""
    rng = random.Random(20240601)
    body = PROGRAMME_FRAMES - 2 * SILENCE_FRAMES
    beat = SAMPLE_RATE_HZ // 2
    left, right = [0.0] * PROGRAMME_FRAMES, [0.0] * PROGRAMME_FRAMES
    snare_l = snare_r = 0.0
    for n in range(body):
        t = n / SAMPLE_RATE_HZ
        tb = (n % beat) / SAMPLE_RATE_HZ
        beat_in_bar = (n // beat) % 4
        kick = math.sin(2 * math.pi * (48 * tb + 2.2 * (1 - math.exp(-tb * 28)))) * math.exp(-tb * 8)
        snare = rng.uniform(-1, 1) * math.exp(-tb * 20) if beat_in_bar in (1, 3) else 0.0
        hat = rng.uniform(-1, 1) * math.exp(-(((n + beat // 2) % beat) / SAMPLE_RATE_HZ) * 65)
        swell = 0.4 + 0.2 * math.sin(math.pi * t)
        chord_l = math.sin(2 * math.pi * 196 * t) + 0.7 * math.sin(2 * math.pi * 246.9 * t) + 0.5 * math.sin(2 * math.pi * 293.7 * t)
        chord_r = math.sin(2 * math.pi * 197.2 * t) + 0.7 * math.sin(2 * math.pi * 261.6 * t + 0.7) + 0.5 * math.sin(2 * math.pi * 392 * t)
        snare_l += 0.3 * (0.5 * snare - snare_l)
        snare_r += 0.3 * (0.7 * snare - snare_r)
        left[SILENCE_FRAMES + n] = 0.6 * kick + snare_l + 0.2 * hat + swell * 0.22 * chord_l
        right[SILENCE_FRAMES + n] = 0.6 * kick + snare_r + 0.08 * hat + swell * 0.22 * chord_r
    peak = max(max(abs(v) for v in left), max(abs(v) for v in right))
    scale = 10 ** (-1 / 20) / peak
    frames = write_float_wav(out_path, [v * scale for v in left], [v * scale for v in right])
    print("wrote %s: %d frames, 2 channels, %d Hz, peaks at -1 dBFS" % (out_path, frames, SAMPLE_RATE_HZ))


def plugin_filename(fmt, plugin):
    return LV2_URI if fmt == "LV2" else plugin


def make(fmt, plugin, session_path, values):
    """The Master bus passes its input through (monitor) into the plug-in and out, and connects
    to nothing by itself: the test's own JACK client feeds and records it."""
    directory = session_path.rsplit("/", 1)[0]
    params = ""
    if values:
        index = {name: i for i, (_, name, _) in enumerate(PARAMETERS)}
        params = "<params>%s</params>" % "".join(
            '<param name="%s" index="%d">%s</param>' % (name, index[name], value) for name, value in values)
    session = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE qtractorSession>
<session name="palvero" version="Qtractor 0.9.31">
 <properties><directory>{directory}</directory><sample-rate>{rate}</sample-rate></properties>
 <devices>
  <audio-engine>
   <audio-bus name="Master" mode="duplex">
    <monitor>1</monitor><channels>2</channels><auto-connect>0</auto-connect>
    <input-gain>1</input-gain><input-panning>0</input-panning>
    <output-gain>1</output-gain><output-panning>0</output-panning>
    <output-plugins>
     <plugin type="{type}"><filename>{filename}</filename><index>0</index><activated>1</activated>{params}</plugin>
    </output-plugins>
   </audio-bus>
  </audio-engine>
 </devices>
</session>
""".format(directory=directory, rate=SAMPLE_RATE_HZ, type=PLUGIN_TYPES[fmt],
           filename=plugin_filename(fmt, plugin), params=params)
    with open(session_path, "w") as f:
        f.write(session)


def state_values(xml_text):
    """The six values in the framework's state XML (the MYPLUGINSETTINGS element's attributes)."""
    text = xml_text.strip("\x00 \n")
    if not text:
        return {}
    root = ET.fromstring(text)
    element = root if root.tag == "MYPLUGINSETTINGS" else root.find(".//MYPLUGINSETTINGS")
    return {} if element is None else {key: float(value) for key, value in element.attrib.items()}


def framework_chunk_xml(blob):
    """The XML inside the framework's binary state block: 'VC2!', a 32-bit size, then the text."""
    at = blob.find(b"VC2!")
    if at < 0:
        return ""
    size = struct.unpack("<I", blob[at + 4:at + 8])[0]
    return blob[at + 8:at + 8 + size].decode("utf-8", "replace")


def framework_base64_decode(size, text):
    """The framework's own base-64 text of a block of SIZE bytes: six bits per character from its
    alphabet, filled into the block from its lowest bit up."""
    alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    blob = bytearray(size)
    for i, character in enumerate(text):
        value = alphabet.index(character)
        for b in range(6):
            bit = i * 6 + b
            if bit < size * 8 and (value >> b) & 1:
                blob[bit >> 3] |= 1 << (bit & 7)
    return bytes(blob)


def qt_uncompress(text):
    """Qtractor keeps binary state as base64 of Qt's qCompress: a 4-byte big-endian size, then zlib."""
    packed = base64.b64decode("".join(text.split()))
    size = struct.unpack(">I", packed[:4])[0]
    blob = zlib.decompress(packed[4:])
    if len(blob) != size:
        raise ValueError("state block is %d bytes, its header says %d" % (len(blob), size))
    return blob


def read(fmt, session_path):
    root = ET.parse(session_path).getroot()
    plugins = [p for bus in root.iter("audio-bus") if bus.get("name") == "Master"
               for outputs in bus.iter("output-plugins") for p in outputs.iter("plugin")]
    print("PLUGINS %d" % len(plugins))
    if len(plugins) != 1:
        return
    plugin = plugins[0]
    print("TYPE %s" % plugin.get("type"))
    print("FILENAME %s" % (plugin.findtext("filename") or ""))
    print("ACTIVATED %s" % (plugin.findtext("activated") or ""))
    for param in plugin.iter("param"):
        print("PARAM %s %s" % (param.get("name"), param.text))
    configs = {c.get("key"): (c.text or "") for c in plugin.iter("config")}
    print("CONFIGS %s" % ",".join(sorted(configs)))
    xml_text = ""
    if fmt == "CLAP" and "state" in configs:
        xml_text = framework_chunk_xml(qt_uncompress(configs["state"]))
    elif fmt == "VST" and "chunk" in configs:
        xml_text = framework_chunk_xml(qt_uncompress(configs["chunk"]))
    elif fmt == "LV2":
        # Qtractor keeps the LV2 state as the plug-in's whole state in lilv's Turtle, compressed;
        # in it, the framework's state string holds the same block as the other formats.
        for config in plugin.iter("config"):
            if config.get("type"):
                match = re.search(r'StateString>\s+"(\d+)\.([^"]*)"', qt_uncompress(config.text or "").decode("utf-8", "replace"))
                if match:
                    xml_text = framework_chunk_xml(framework_base64_decode(int(match.group(1)), match.group(2)))
    for key, value in state_values(xml_text).items():
        print("STATE %s %.9g" % (key, value))


def compare(capture_path, expected_path, other_path):
    (cap, rate_c), (exp, rate_e), (oth, rate_o) = (read_float_wav(p) for p in (capture_path, expected_path, other_path))
    if len(cap) != 2 or len(exp) != 2 or len(oth) != 2 or not rate_c == rate_e == rate_o:
        print("FORMAT capture %d ch %d Hz, expected %d ch %d Hz" % (len(cap), rate_c, len(exp), rate_e))
        return 1
    frames = len(exp[0])

    def first_sound(channels):
        for i in range(len(channels[0])):
            if channels[0][i] != 0.0 or channels[1][i] != 0.0:
                return i
        return None

    start_c, start_e = first_sound(cap), first_sound(exp)
    if start_c is None or start_e is None:
        print("SILENT capture %s, expected %s" % (start_c is None, start_e is None))
        return 1
    offset = start_c - start_e
    print("OFFSET %d" % offset)
    if offset < 0 or offset + frames > len(cap[0]):
        print("SHORT the recording does not hold the whole programme at that offset")
        return 1

    def largest(reference):
        return max(abs(cap[c][offset + i] - reference[c][i]) for c in range(2) for i in range(frames))

    print("MAXDIFF %.3g" % largest(exp))
    print("OTHERDIFF %.3g" % largest(oth))
    print("PEAK %.3g" % max(abs(v) for c in range(2) for v in cap[c]))
    return 0


def main(argv):
    if len(argv) >= 2 and argv[1] == "programme" and len(argv) == 3:
        programme(argv[2])
    elif len(argv) >= 5 and argv[1] == "make":
        make(argv[2], argv[3], argv[4], [tuple(v.split("=", 1)) for v in argv[5:]])
    elif len(argv) == 4 and argv[1] == "read":
        read(argv[2], argv[3])
    elif len(argv) == 5 and argv[1] == "compare":
        return compare(argv[2], argv[3], argv[4])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
