-- First half of the round trip: a new Ardour session with a stereo track playing the test
-- programme, Palvero inserted on the track, its Amount turned to 0.8 through Ardour's control
-- for that parameter, and the session saved.
--   ardour7-lua make-session.lua SESSION_DIR SESSION_NAME FORMAT PROGRAMME.wav [untouched]
-- FORMAT is LV2, VST3 or VST (the VST 2 build). With "untouched", no control is touched before
-- saving. Prints CHECK lines and, when it got to the end, PHASE-DONE.

local A = require "palvero_ardour"

local dir, name, format, programme = arg[1], arg[2], arg[3], arg[4]
if not programme then error ("usage: make-session.lua SESSION_DIR SESSION_NAME FORMAT PROGRAMME.wav [untouched]", 0) end
local untouched = A.untouched_argument (arg[5])

local plugin_types = {
    LV2 = { type = ARDOUR.PluginType.LV2, id = "https://korven-sona.com/plugins/palvero" },
    VST3 = { type = ARDOUR.PluginType.VST3, id = "Palvero" },
    VST = { type = ARDOUR.PluginType.LXVST, id = "Palvero" },
}
local plugin = plugin_types[format] or A.fatal ("unknown format " .. tostring (format))
local track_name = "Programme"

-- Ardour's time unit in the session file: 282240000 per second, 5880 per sample at 48 kHz.
local superclock_per_sample = 282240000 // A.sample_rate

local function wait_for (seconds, test)
    for _ = 1, seconds * 10 do
        if test () then return true end
        ARDOUR.LuaAPI.usleep (100000)
    end
    return test ()
end

local function connected_to_master (s, t)
    local master_in = s:master_out ():input ()
    for c = 0, 1 do
        local port = t:output ():audio (c)
        if port:isnil () or not port:connected_to (master_in:audio (c):name ()) then return false end
    end
    return true
end

------------------------------------------------------------------------------------------------
-- 1. The session and its track. The track reaches the master bus a moment after it is made:
-- saved before that, the session would play nothing.

local wav, err = A.read_wav_float (programme)
if not wav then A.fatal (err) end
if wav.channels ~= 2 or wav.rate ~= A.sample_rate then A.fatal (programme .. " is not stereo at 48 kHz") end
local source_names = { "palvero-programme-L.wav", "palvero-programme-R.wav" }

local function new_session ()
    local s = create_session (dir, name, A.sample_rate)
    if not s then A.fatal ("Ardour created the session in " .. dir) end
    local t = s:new_audio_track (2, 2, nil, 1, track_name, ARDOUR.PresentationInfo.max_order,
                                 ARDOUR.TrackMode.Normal, true, false):front ()
    if t:isnil () then A.fatal ("Ardour made a stereo track") end
    A.check (wait_for (10, function () return connected_to_master (s, t) end),
             "the new track's outputs are connected to the master bus")

    -- 2. The programme, as the two mono files Ardour keeps for a stereo recording, in the
    -- session's own audio folder.
    local audio_dir = dir .. "/interchange/" .. dir:match ("([^/]+)/*$") .. "/audiofiles/"
    for c = 0, 1 do
        A.write_wav_float (audio_dir .. source_names[c + 1], 1, wav.rate, A.channel_of (wav, c))
    end

    if s:save_state ("", false, false, false, false, false) ~= 0 then A.fatal ("Ardour saved the new session") end
end
new_session ()
A.close_session ()

-- 3. Ardour's headless Lua has no import, so the two files go into the session file as sources
-- of a whole-file region, the way Ardour lists a recording, with the session's range set to the
-- programme. The region reaches the track's playlist through Ardour itself once the session is
-- open again.
local session_file = dir .. "/" .. name .. ".ardour"
local xml = A.read_file (session_file) or A.fatal ("cannot read " .. session_file)
local counter = tonumber (xml:match ('id%-counter="(%d+)"')) or A.fatal ("no id-counter in " .. session_file)
local ids = { counter + 1, counter + 2, counter + 3, counter + 4 }
local length = "a" .. (wav.frames * superclock_per_sample)
local sources = "<Sources>\n"
for c = 0, 1 do
    sources = sources .. string.format (
        '    <Source name="%s" type="audio" flags="" id="%d" natural-position="a0" channel="0" origin="" gain="1"/>\n',
        source_names[c + 1], ids[c + 1])
end
sources = sources .. "  </Sources>"
local regions = string.format ([[<Regions>
    <Region name="palvero-programme" muted="0" opaque="1" locked="0" video-locked="0" automatic="1" whole-file="1" import="0" external="0" sync-marked="0" left-of-split="0" right-of-split="0" hidden="0" position-locked="0" valid-transients="0" start="a0" length="%s@a0" sync-position="a0" ancestral-start="a0" ancestral-length="a0@a0" stretch="1" shift="1" layering-index="0" tags="" contents="0" envelope-active="0" default-fade-in="0" default-fade-out="0" fade-in-active="1" fade-out-active="1" scale-amplitude="1" id="%d" type="audio" first-edit="nothing" source-0="%d" source-1="%d" master-source-0="%d" master-source-1="%d" channels="2"/>
  </Regions>]], length, ids[3], ids[1], ids[2], ids[1], ids[2])
local locations = string.format ([[<Locations>
    <Location id="%d" name="session" start="a0" end="%s" flags="IsSessionRange" locked="0" timestamp="0" cue="0"/>
  </Locations>]], ids[4], length)

local replaced = 0
for _, edit in ipairs ({ { "<Sources/>", sources }, { "<Regions/>", regions }, { "<Locations/>", locations } }) do
    local n
    xml, n = xml:gsub (edit[1], edit[2], 1)
    replaced = replaced + n
end
xml = xml:gsub ('id%-counter="%d+"', 'id-counter="' .. (counter + 10) .. '"', 1)
if replaced ~= 3 then A.fatal ("the new session file has empty Sources, Regions and Locations") end
A.write_file (session_file, xml)

------------------------------------------------------------------------------------------------
-- 4. The session again: the region on the track, then Palvero.

local function add_programme_and_plugin ()
    local s = load_session (dir, name)
    if not s then A.fatal ("Ardour opened the session with the programme's sources") end
    local t = s:route_by_name (track_name):to_track ()
    if t:isnil () then A.fatal ("the track is there after reopening") end

    local whole
    for _, r in ARDOUR.RegionFactory.regions ():iter () do
        if r:name () == "palvero-programme" then whole = r end
    end
    if not whole then A.fatal ("Ardour loaded the programme as a region") end
    A.check (whole:length ():samples () == wav.frames,
             string.format ("the programme region is %d frames long (%d)", wav.frames, whole:length ():samples ()))
    t:playlist ():add_region (ARDOUR.RegionFactory.clone_region (whole, true, false), Temporal.timepos_t (0), 1, false)
    A.check (t:playlist ():n_regions () == 1, "the track's playlist holds the programme")

    local proc = ARDOUR.LuaAPI.new_plugin (s, plugin.id, plugin.type, "")
    if proc:isnil () then A.fatal ("Ardour found Palvero (" .. format .. ")") end
    if t:add_processor_by_index (proc, 0, nil, true) ~= 0 then A.fatal ("Ardour inserted Palvero on the track") end
    A.info ("plugin", proc:to_insert ():plugin (0):unique_id ())

    -- Right after insertion, Ardour's controls show the plug-in's defaults.
    A.check_controls (proc, "after insertion", function (p) return p.default end, format)

    -- 5. Amount to 0.8 through Ardour's control, as a control surface or the generic editor does;
    -- or, for the untouched session, nothing: the plug-in runs a while as it was made.
    if untouched then
        ARDOUR.LuaAPI.usleep (200000)
        A.check_controls (proc, "before saving untouched", A.expectation (true), format)
    else
        local changed
        for _, p in ipairs (A.parameters) do
            if p.id == A.changed_id then changed = p end
        end
        local control = A.find_control (proc, changed)
        if not control then A.fatal ("Ardour offers a control for " .. changed.name) end
        control:set_value (A.changed_value, PBD.GroupControlDisposition.NoGroup)
        ARDOUR.LuaAPI.usleep (200000)
        A.check_controls (proc, "after setting " .. changed.name, A.expected_after_change, format)
    end

    A.check (connected_to_master (s, t), "the track's outputs are connected to the master bus before saving")
    if s:save_state ("", false, false, false, false, false) ~= 0 then A.fatal ("Ardour saved the session") end
    A.info ("saved", session_file)
end
add_programme_and_plugin ()
A.close_session ()
A.say ("PHASE-DONE")
