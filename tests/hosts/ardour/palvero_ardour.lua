-- Helpers shared by the Ardour round-trip scripts: float WAV files, the plug-in's parameters as
-- Ardour shows them, the plug-in's saved state, and the lines the driver reads.
--
-- Loaded with require "palvero_ardour" (the driver puts this folder on LUA_PATH). Runs inside
-- ardour7-lua, which is Lua 5.3 with io, os and string.pack.

local M = {}

-- The plug-in's parameters: ID, the name the VST3 and VST 2 builds give the host, and the
-- default plain value. The LV2 build offers each as a property whose URI ends in ":" .. id.
M.parameters = {
    { id = "dbEnable", name = "Enable", default = 1.0 },
    { id = "dbTrim",   name = "Trim",   default = 1.0 },
    { id = "dbAmount", name = "Amount", default = 0.5 },
    { id = "dbWide",   name = "Wide",   default = 0.3 },
    { id = "dbBass",   name = "Bass",   default = 0.0 },
    { id = "dbOut",    name = "Out",    default = 0.5 },
}

-- The knob the round trip turns, and where it turns it.
M.changed_id = "dbAmount"
M.changed_value = 0.8

-- Values are stored as 32-bit floats on the way; 0.8 comes back as 0.800000011920929.
M.value_tolerance = 1e-6

M.sample_rate = 48000

-- The test programme's length (make-signal.lua): 4 seconds.
M.programme_frames = 4 * M.sample_rate

function M.expected_after_change (p)
    if p.id == M.changed_id then return M.changed_value end
    return p.default
end

-- What Ardour's controls and the plug-in's saved state should hold once the session is saved:
-- the defaults in a session where nothing was touched (the scripts' "untouched" argument),
-- Amount at 0.8 and the defaults for the rest in the one where Amount was turned.
function M.expectation (untouched)
    if untouched then return function (p) return p.default end end
    return M.expected_after_change
end

-- The scripts' optional last argument.
function M.untouched_argument (value)
    if value == nil then return false end
    if value == "untouched" then return true end
    error ("unknown argument " .. tostring (value) .. " (only \"untouched\")", 0)
end

-- Prints a line at once: Ardour's print keeps lines in a buffer, which a crash would lose.
function M.say (line)
    print (line)
    io.stdout:flush ()
end

-- Every result line starts with "CHECK ok" or "CHECK FAIL"; the driver counts them.
function M.check (ok, what)
    M.say ((ok and "CHECK ok   " or "CHECK FAIL ") .. what)
    return ok
end

function M.info (key, value)
    M.say ("INFO " .. key .. " " .. tostring (value))
end

function M.fatal (what)
    M.say ("CHECK FAIL " .. what)
    M.say ("PHASE-ABORTED")
    error (what, 0)
end

-- Closes the open session. Ardour deletes the session's objects when it closes it, so a Lua
-- reference that outlives it (a track, a plug-in insert, a control) would later be released into
-- freed memory: the scripts keep such references inside functions that have returned, and the
-- garbage collector releases them here, while the session is still there.
function M.close_session ()
    collectgarbage ()
    collectgarbage ()
    close_session ()
end

------------------------------------------------------------------------------------------------
-- WAV files, 32-bit float

function M.read_file (path)
    local f = io.open (path, "rb")
    if not f then return nil end
    local data = f:read ("a")
    f:close ()
    return data
end

function M.write_file (path, data)
    local f = assert (io.open (path, "wb"))
    f:write (data)
    f:close ()
end

-- Reads a WAV file of 32-bit float samples (plain or extensible format). Returns
-- { channels =, rate =, frames =, samples = { interleaved } } or nil and a reason.
function M.read_wav_float (path)
    local d = M.read_file (path)
    if not d then return nil, "cannot open " .. path end
    if d:sub (1, 4) ~= "RIFF" or d:sub (9, 12) ~= "WAVE" then return nil, path .. " is not a WAV file" end
    local pos, fmt, data_at, data_len = 13, nil, nil, nil
    while pos + 8 <= #d + 1 do
        local id, len = d:sub (pos, pos + 3), string.unpack ("<I4", d, pos + 4)
        if id == "fmt " then
            local tag, channels, rate, _, _, bits = string.unpack ("<I2I2I4I4I2I2", d, pos + 8)
            if tag == 0xFFFE then tag = string.unpack ("<I2", d, pos + 8 + 24) end
            fmt = { tag = tag, channels = channels, rate = rate, bits = bits }
        elseif id == "data" then
            data_at, data_len = pos + 8, math.min (len, #d - pos - 7)
            break
        end
        pos = pos + 8 + len + (len % 2)
    end
    if not fmt or not data_at then return nil, path .. " has no fmt or data chunk" end
    if fmt.tag ~= 3 or fmt.bits ~= 32 then
        return nil, string.format ("%s is not 32-bit float (format %d, %d bits)", path, fmt.tag, fmt.bits)
    end
    local n = data_len // 4
    local samples = {}
    local at = data_at
    -- string.unpack takes a bounded number of results at a time
    local chunk = 200
    local i = 0
    while i < n do
        local m = math.min (chunk, n - i)
        local vals = { string.unpack ("<" .. string.rep ("f", m), d, at) }
        for k = 1, m do samples[i + k] = vals[k] end
        i = i + m
        at = at + 4 * m
    end
    return { channels = fmt.channels, rate = fmt.rate, frames = n // fmt.channels, samples = samples }
end

-- Writes interleaved samples as a 32-bit float WAV file.
function M.write_wav_float (path, channels, rate, samples)
    local parts = {}
    local n = #samples
    local chunk = 200
    local i = 0
    while i < n do
        local m = math.min (chunk, n - i)
        parts[#parts + 1] = string.pack ("<" .. string.rep ("f", m), table.unpack (samples, i + 1, i + m))
        i = i + m
    end
    local data = table.concat (parts)
    local header = "RIFF" .. string.pack ("<I4", 4 + 24 + 8 + #data) .. "WAVE"
        .. "fmt " .. string.pack ("<I4I2I2I4I4I2I2", 16, 3, channels, rate, rate * channels * 4, channels * 4, 32)
        .. "data" .. string.pack ("<I4", #data)
    M.write_file (path, header .. data)
end

-- One channel of an interleaved file.
function M.channel_of (wav, c)
    local out = {}
    for i = 0, wav.frames - 1 do out[i + 1] = wav.samples[i * wav.channels + c + 1] end
    return out
end

------------------------------------------------------------------------------------------------
-- Ardour's controls for the plug-in's parameters

-- Ardour's type number for plug-in property controls (ARDOUR::PluginPropertyAutomation, next
-- after PluginAutomation); its Lua bindings name only the latter.
M.PluginPropertyAutomation = 8

-- The control Ardour made for parameter p on plug-in insert proc: a plug-in parameter control
-- named like the parameter (VST3, VST 2) or a property control whose name ends in ":<id>" (LV2).
function M.find_control (proc, p)
    local auto = proc:to_automatable ()
    for param in auto:all_automatable_params ():iter () do
        local t = param:type ()
        if t == ARDOUR.AutomationType.PluginAutomation or t == M.PluginPropertyAutomation then
            local c = auto:automation_control (param, false)
            if not c:isnil () then
                local name = c:name ()
                if name == p.name or name:sub (-(#p.id + 1)) == ":" .. p.id then
                    return c
                end
            end
        end
    end
    return nil
end

-- The LV2 build's parameters are properties. The plug-in tells the host every value as a
-- patch:Set (at its first run, after a state restore, and whenever asked with a patch:Get), but
-- Ardour 7's property controls never take a value from the plug-in: each holds only what Ardour
-- itself set through it, and reads 0 until then and again after reopening (README.md). Such a
-- reading, 0 where the plug-in holds another value, is printed as a KNOWN line instead of failing
-- the run; any other wrong reading fails it, and that a control exists for every parameter, the
-- plug-in's own state and the exported audio are checked as for the other formats.
M.lv2_controls_not_told = true

-- Checks every parameter's control against expected(p); stage says when.
function M.check_controls (proc, stage, expected, format)
    for _, p in ipairs (M.parameters) do
        local c = M.find_control (proc, p)
        if not c then
            M.check (false, string.format ("%s: Ardour offers a control for %s", stage, p.name))
        else
            local v, want = c:get_value (), expected (p)
            local ok = math.abs (v - want) <= M.value_tolerance
            local what = string.format ("%s: Ardour's control for %s (%s) reads %.9g, expected %.9g",
                                        stage, p.name, c:name (), v, want)
            if not ok and v == 0 and format == "LV2" and M.lv2_controls_not_told then
                M.say ("KNOWN      " .. what)
            else
                M.check (ok, what)
            end
            M.say (string.format ("READ %s %.9g %s", p.id, v, stage))
        end
    end
end

------------------------------------------------------------------------------------------------
-- The plug-in's saved state

local b64chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
local b64index = {}
for i = 1, 64 do b64index[b64chars:sub (i, i)] = i - 1 end

function M.base64_decode (s)
    local out, acc, bits = {}, 0, 0
    for ch in s:gmatch (".") do
        local v = b64index[ch]
        if v then
            acc = (acc << 6) | v
            bits = bits + 6
            if bits >= 8 then
                bits = bits - 8
                out[#out + 1] = string.char ((acc >> bits) & 0xFF)
            end
        end
    end
    return table.concat (out)
end

-- The framework's own text form of a block of bytes (MemoryBlock::toBase64Encoding): the byte
-- count, a dot, then 6 bits a character, least significant bits first, from its own alphabet.
local juce_chars = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
local juce_index = {}
for i = 1, 64 do juce_index[juce_chars:sub (i, i)] = i - 1 end

function M.juce_base64_decode (s)
    local size, body = s:match ("^(%d+)%.(.*)$")
    if not size then return nil end
    size = tonumber (size)
    local bytes = {}
    for i = 1, size do bytes[i] = 0 end
    local bit = 0
    for ch in body:gmatch (".") do
        local v = juce_index[ch]
        if v == nil then return nil end
        for b = 0, 5 do
            local byte = (bit + b) // 8 + 1
            if byte <= size and (v >> b) & 1 == 1 then
                bytes[byte] = bytes[byte] | (1 << ((bit + b) % 8))
            end
        end
        bit = bit + 6
    end
    local out = {}
    for i = 1, size do out[i] = string.char (bytes[i]) end
    return table.concat (out)
end

-- The plug-in writes its settings as an XML element with one attribute per parameter ID.
-- Returns the value of attribute id in text, or nil.
function M.settings_value (text, id)
    local v = text:match (id .. "=\"([^\"]*)\"")
    return v and tonumber (v)
end

return M
