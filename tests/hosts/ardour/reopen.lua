-- Second half of the round trip: the saved session opened again in a fresh Ardour, and the
-- plug-in's parameters read back through Ardour's controls and from the plug-in's saved state.
--   ardour7-lua reopen.lua SESSION_DIR SESSION_NAME FORMAT [untouched]
-- With "untouched", the session is one where no control was touched and every value read back
-- should be the plug-in's default. Prints CHECK lines, READ and RESTORED lines and, when it got
-- to the end, PHASE-DONE. The driver then exports the saved session with ardour7-export.

local A = require "palvero_ardour"

local dir, name, format = arg[1], arg[2], arg[3]
if not format then error ("usage: reopen.lua SESSION_DIR SESSION_NAME FORMAT [untouched]", 0) end
local untouched = A.untouched_argument (arg[4])
local expected = A.expectation (untouched)

local processor_types = { LV2 = "lv2", VST3 = "vst3", VST = "lxvst" }
local track_name = "Programme"

-- The plug-in's own state as the session keeps it. The plug-in writes its settings as XML with
-- one attribute per parameter; the VST3 and VST 2 hosts keep that block base64-encoded in the
-- session file, the LV2 host in a state file beside it, as the framework's LV2 state string.
local function saved_settings ()
    local xml = A.read_file (dir .. "/" .. name .. ".ardour")
    if not xml then return nil, "cannot read the session file" end
    local ptype = processor_types[format]
    for head, body in xml:gmatch ('(<Processor [^>]-type="' .. ptype .. '"[^>]*>)(.-)</Processor>') do
        if head:find ('name="Palvero"', 1, true) then
            if ptype == "lv2" then
                local id, state_dir = head:match ('id="(%d+)"'), body:match ('state%-dir="([^"]+)"')
                if not id or not state_dir then return nil, "the LV2 processor names no state folder" end
                local ttl = A.read_file (dir .. "/plugins/" .. id .. "/" .. state_dir .. "/state.ttl")
                if not ttl then return nil, "no state.ttl in plugins/" .. id .. "/" .. state_dir end
                local encoded = ttl:match (':StateString>%s*"([^"]*)"')
                if not encoded then return nil, "the LV2 state holds no state string" end
                return A.juce_base64_decode (encoded)
            end
            local chunk = body:match ("<chunk[^>]*>([^<]*)</chunk>")
            if not chunk then return nil, "the " .. ptype .. " processor holds no state chunk" end
            return A.base64_decode (chunk)
        end
    end
    return nil, "no Palvero processor of type " .. ptype .. " in the session file"
end

local function read_back ()
    local s = load_session (dir, name)
    if not s then A.fatal ("Ardour opened the saved session") end

    local route = s:route_by_name (track_name)
    if route:isnil () then A.fatal ("the track is there after reopening") end
    local proc = route:nth_plugin (0)
    if proc:isnil () or proc:to_insert ():plugin (0):name () ~= "Palvero" then
        A.fatal ("Palvero is on the track after reopening")
    end
    A.info ("plugin", proc:to_insert ():plugin (0):unique_id ())

    -- 1. Ardour's controls.
    A.check_controls (proc, untouched and "after reopening untouched" or "after reopening", expected, format)
    for _, p in ipairs (A.parameters) do
        if p.id == A.changed_id then
            local c = A.find_control (proc, p)
            A.say ("RESTORED control " .. (c and string.format ("%.9g", c:get_value ()) or "none"))
        end
    end

    -- 2. The plug-in's saved state.
    local settings, why = saved_settings ()
    if A.check (settings ~= nil and settings:find ("dbAmount=", 1, true) ~= nil,
                "the plug-in's saved state is readable" .. (why and (": " .. why) or "")) then
        for _, p in ipairs (A.parameters) do
            local v, want = A.settings_value (settings, p.id), expected (p)
            A.check (v ~= nil and math.abs (v - want) <= A.value_tolerance,
                     string.format ("the plug-in's saved state holds %s = %s, expected %.9g", p.id, tostring (v), want))
            if p.id == A.changed_id then A.say ("RESTORED state " .. tostring (v)) end
        end
    else
        A.say ("RESTORED state unreadable")
    end

    -- 3. What the export will play: the track, still connected to the master bus, and the
    -- session's range over the whole programme.
    local master_in = s:master_out ():input ()
    local t = route:to_track ()
    local connected = true
    for c = 0, 1 do
        connected = connected and t:output ():audio (c):connected_to (master_in:audio (c):name ())
    end
    A.check (connected, "the reopened track's outputs are connected to the master bus")
    A.check (t:playlist ():n_regions () == 1, "the reopened track's playlist holds the programme")
    local range = s:locations ():session_range_location ()
    A.check (range ~= nil and range:start ():samples () == 0 and range:_end ():samples () == A.programme_frames,
             string.format ("the session's range is the programme's %d frames", A.programme_frames))
end
read_back ()
A.close_session ()
A.say ("PHASE-DONE")
