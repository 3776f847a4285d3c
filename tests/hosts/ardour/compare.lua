-- Compares Ardour's export with palvero-render's output for the same programme and settings.
--   ardour7-lua compare.lua EXPORT.wav RENDER.wav OTHER_RENDER.wav
-- RENDER.wav is palvero-render with the settings the session holds; OTHER_RENDER.wav is the
-- same programme at the plug-in's default settings, to show the comparison can tell the two
-- apart. All files are 32-bit float. Prints CHECK lines and MAXDIFF.

local A = require "palvero_ardour"

local export_path, render_path, other_path = arg[1], arg[2], arg[3]
if not other_path then error ("usage: compare.lua EXPORT.wav RENDER.wav OTHER_RENDER.wav", 0) end

-- Float rounding: the plug-in in Ardour and palvero-render run the same single-precision code, but
-- in blocks of other sizes; anything past a few steps of a float near full scale is a real
-- difference (1e-5 is -100 dBFS).
local tolerance = 1e-5

local function load (path)
    local w, err = A.read_wav_float (path)
    if not w then A.fatal (err) end
    return w
end

local exported, rendered, other = load (export_path), load (render_path), load (other_path)

A.check (exported.channels == rendered.channels and exported.rate == rendered.rate,
         string.format ("the export is %d channels at %d Hz like the render (%d at %d)",
                        exported.channels, exported.rate, rendered.channels, rendered.rate))
A.check (exported.frames == rendered.frames,
         string.format ("the export has the render's %d frames (%d)", rendered.frames, exported.frames))

-- The largest difference, the frame and channel where it is, and how many samples differ by more
-- than the tolerance between which frames.
local function max_difference (a, b)
    local n = math.min (#a.samples, #b.samples)
    local worst, at, count, first, last = 0, 0, 0, nil, nil
    for i = 1, n do
        local d = math.abs (a.samples[i] - b.samples[i])
        if d > worst then worst, at = d, i end
        if d > tolerance then
            count = count + 1
            first = first or (i - 1) // a.channels
            last = (i - 1) // a.channels
        end
    end
    return worst, (at - 1) // a.channels, (at - 1) % a.channels, count, first, last
end

local peak = 0
for _, v in ipairs (exported.samples) do peak = math.max (peak, math.abs (v)) end
A.check (peak > 0.5, string.format ("the export carries the programme (peak %.3f)", peak))

if exported.frames ~= rendered.frames or exported.channels ~= rendered.channels then
    A.say ("MAXDIFF not measured: the files differ in length or channels")
    A.fatal ("the export and the render have the same layout")
end

local diff, frame, channel, count, first, last = max_difference (exported, rendered)
A.say (string.format ("MAXDIFF %.3g", diff))
A.check (diff <= tolerance,
         string.format ("the export matches palvero-render within %g: largest difference %.3g%s", tolerance, diff,
                        diff > 0 and string.format (" at frame %d, channel %d", frame, channel) or ""))
if count > 0 then
    A.info ("differing", string.format ("%d samples differ by more than %g, from frame %d to frame %d",
                                        count, tolerance, first, last))
end

local other_diff = max_difference (exported, other)
A.check (other_diff > 100 * tolerance,
         string.format ("the export differs from the render at the default settings (largest difference %.3g)", other_diff))
A.say ("PHASE-DONE")
