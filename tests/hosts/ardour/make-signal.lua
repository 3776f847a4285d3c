-- Writes the round trip's test programme: 4 seconds of loud stereo material at 48 kHz as a
-- 32-bit float WAV file, with 1024 frames of silence at each end.
--   ardour7-lua make-signal.lua OUT.wav
--
-- Kick, snare and hat hits on a 120 bpm grid over a sustained chord that differs between left
-- and right, so the low, mid and side compressors all work. Peaks sit near -1 dBFS. The silent
-- ends are longer than the fades Ardour puts on a region's first and last 64 samples, so those
-- fades change nothing and the whole file can be compared.

local A = require "palvero_ardour"

local out = arg[1]
if not out then error ("usage: make-signal.lua OUT.wav", 0) end

local rate = A.sample_rate
local margin = 1024
local frames = A.programme_frames
local body = frames - 2 * margin
local beat = rate // 2

-- A fixed-seed generator, so every run writes the same file.
local seed = 12345
local function noise ()
    seed = (seed * 1103515245 + 12345) % 2147483648
    return seed / 1073741824 - 1
end

local samples = {}
local lp_l, lp_r = 0, 0
for i = 0, frames - 1 do
    local l, r = 0, 0
    local n = i - margin
    if n >= 0 and n < body then
        local t = n / rate
        local in_beat = n % beat
        local tb = in_beat / rate
        local bar_pos = (n // beat) % 4

        -- kick on every beat: a falling sine with a fast decay
        local kick = math.sin (2 * math.pi * (45 * tb + 60 * (1 - math.exp (-tb * 30)) / 30)) * math.exp (-tb * 9)
        -- snare on beats 2 and 4: noise burst, a little more on the right
        local snare = 0
        if bar_pos == 1 or bar_pos == 3 then snare = noise () * math.exp (-tb * 22) end
        -- hats on the off-beats, more on the left
        local hat_t = ((n + beat // 2) % beat) / rate
        local hat = noise () * math.exp (-hat_t * 70)
        -- sustained chord, swelling over the four seconds; the right side is detuned
        local swell = 0.35 + 0.25 * math.sin (2 * math.pi * 0.5 * t)
        local chord_l = math.sin (2 * math.pi * 220 * t) + 0.8 * math.sin (2 * math.pi * 277.2 * t) + 0.6 * math.sin (2 * math.pi * 329.6 * t)
        local chord_r = math.sin (2 * math.pi * 221.5 * t) + 0.8 * math.sin (2 * math.pi * 275.0 * t + 1) + 0.6 * math.sin (2 * math.pi * 392 * t)

        lp_l = lp_l + 0.3 * (0.55 * snare + 0.25 * hat - lp_l)
        lp_r = lp_r + 0.3 * (0.70 * snare + 0.12 * hat - lp_r)

        l = 0.55 * kick + lp_l + 0.7 * hat * 0.3 + swell * 0.22 * chord_l
        r = 0.55 * kick + lp_r + 0.3 * hat * 0.3 + swell * 0.22 * chord_r
    end
    samples[2 * i + 1] = l
    samples[2 * i + 2] = r
end

local peak = 0
for _, v in ipairs (samples) do peak = math.max (peak, math.abs (v)) end
local scale = 10 ^ (-1 / 20) / peak
for i = 1, #samples do samples[i] = samples[i] * scale end

A.write_wav_float (out, 2, rate, samples)
A.say (string.format ("wrote %s: %d frames, 2 channels, %d Hz", out, frames, rate))
A.say ("PHASE-DONE")
