-- Drives Ardour headless (ardour7-lua, Dummy backend) with BRACKLE on a stereo bus.
--   create SESSION_DIR EXPORT_DIR [SECONDS]: new session; bus with the test signal and
--          BRACKLE, inactive with its defaults; saves
--   wet ...: opens that session, sets BRACKLE's parameters, activates it, exports wet.wav,
--          saves
--   dry ...: opens the saved session, deactivates BRACKLE, exports dry.wav (the bus
--          without BRACKLE); does not save
--   reload ...: opens the saved session in a fresh process, checks that BRACKLE and its
--          parameter values came back, exports reloaded.wav
-- Every export covers the first SECONDS (default 2) of the timeline.
-- One export per process, each from a process that opened the session with BRACKLE on the
-- bus: each export then starts from the same plug-in state (see settings), and Ardour 7.3's
-- heap corruption while exporting has not struck such exports (see run-real-hosts.sh).
-- BRACKLE_PLUGIN_FORMAT=lv2 in the environment puts the LV2 edition on the bus (found along
-- LV2_PATH by its URI) instead of the VST 3 one.
-- Any failed step raises an error, so the process exits non-zero.
io.stdout:setvbuf ("no")

local mode, session_dir, export_dir, seconds = arg[1], arg[2], arg[3], tonumber (arg[4] or "2")
local modes = { create = true, wet = true, dry = true, reload = true }
assert (modes[mode] and seconds ~= nil and seconds > 0,
	"usage: brackle-session.lua create|wet|dry|reload SESSION_DIR EXPORT_DIR [SECONDS]")
local name = "brackle"
local rate = 48000
local export_samples = math.floor (seconds * rate)
local preset_id = "c3f1a8e2-5d7b-4e90-a6c4-1b2d3e4f5a60"
local format = os.getenv ("BRACKLE_PLUGIN_FORMAT") or "vst3"
assert (format == "vst3" or format == "lv2", "BRACKLE_PLUGIN_FORMAT is vst3 or lv2")
-- Normalised values, exact in single precision like every host value. Ardour's controls
-- take plain values (the plug-in's own range), converted here.
-- Before an export starts, Ardour runs the plug-in with the transport stopped at 0 (the
-- test signal repeating its first 1024 samples) for as many 1024-sample cycles as
-- wall-clock time allows. The export may depend on that count only through whole cycles:
-- Downsample holds 16 samples (a divisor of 1024) and Gate Rate, 0.047 Hz, stays below the
-- gate's threshold (a gate phase moves on with every sample). The exports of two processes
-- then repeat bit for bit.
local settings = { Resolution = 0.375, Downsample = 0.375, ["Gate Rate"] = 0.00234375, Mix = 0.75,
	Volume = 0.875 }

local function check (condition, message)
	if not condition then error ("FAILED: " .. message, 0) end
end

-- Lets the engine run for a second, so BRACKLE's smoothed values have settled on their
-- targets (they glide from the defaults in both processes alike).
local function settle ()
	ARDOUR.LuaAPI.usleep (1000000)
end

-- Between "exporting" and "exported" Ardour may die of its own heap corruption (see
-- run-real-hosts.sh).
local function export (session, label)
	print ("exporting " .. label)
	local e = session:simple_export ()
	check (e:set_preset (preset_id), "export preset " .. preset_id .. " not found")
	e:set_folder (export_dir)
	e:set_name (label)
	e:set_range (0, export_samples)
	check (e:check_outputs (), "nothing to export (master bus has no outputs)")
	check (e:run_export (), "export of " .. label .. " failed")
	e = nil
	collectgarbage ()
	print ("exported " .. label)
end

-- BRACKLE's parameters by name: name -> parameter number for set_processor_param.
local function brackle_parameters (proc)
	local plugin = proc:to_insert ():plugin (0)
	local found = {}
	for n = 0, plugin:parameter_count () - 1 do
		local id, refs = plugin:nth_parameter (n, true)
		if refs[2] and plugin:parameter_is_input (id) then
			local _, t = plugin:get_parameter_descriptor (id, ARDOUR.ParameterDescriptor ())
			found[plugin:parameter_label (id)] = { number = n, lower = t[2].lower, upper = t[2].upper }
		end
	end
	return found
end

local function find_bus (session)
	for r in session:get_routes ():iter () do
		if r:name () == "BRACKLE Bus" then return r end
	end
	return nil
end

local function find_brackle (route)
	local i = 0
	while true do
		local proc = route:nth_plugin (i)
		if proc:isnil () then return nil end
		if proc:display_name () == "BRACKLE" then return proc end
		i = i + 1
	end
end

-- BRACKLE's parameter for each of the settings, with the plain value the setting stands for.
local function planned_values (proc)
	local params = brackle_parameters (proc)
	local planned = {}
	for label, value in pairs (settings) do
		local p = params[label]
		check (p ~= nil, "no parameter \"" .. label .. "\"")
		planned[label] = { number = p.number, lower = p.lower, upper = p.upper,
			plain = p.lower + value * (p.upper - p.lower) }
	end
	return planned
end

local function set_values (proc)
	for label, p in pairs (planned_values (proc)) do
		check (ARDOUR.LuaAPI.set_processor_param (proc, p.number, p.plain), "cannot set " .. label)
	end
end

local function check_values (proc)
	for label, p in pairs (planned_values (proc)) do
		local now = ARDOUR.LuaAPI.get_processor_param (proc, p.number, true)
		print (string.format ("%s = %.9g (range %g to %g)", label, now, p.lower, p.upper))
		check (math.abs (now - p.plain) < 1e-4, label .. " is " .. now .. ", expected " .. p.plain)
	end
end

check (not AudioEngine:set_backend ("None (Dummy)", "", ""):isnil (), "no Dummy backend")
AudioEngine:set_sample_rate (rate)
check (AudioEngine:start (false) == 0, "audio engine does not start")

local function save (session)
	check (session:save_state ("", false, false, false, false, false) == 0, "cannot save the session")
	print ("saved")
end

if mode == "create" then
	local session = create_session (session_dir, name, rate)
	check (session ~= nil, "cannot create a session in " .. session_dir)
	local routes = session:new_audio_route (2, 2, nil, 1, "BRACKLE Bus",
		ARDOUR.PresentationInfo.Flag.AudioBus, ARDOUR.PresentationInfo.max_order)
	check (routes:size () == 1, "cannot add a bus")
	local bus = routes:front ()
	local signal = ARDOUR.LuaAPI.new_luaproc (session, "BRACKLE Test Signal")
	check (not signal:isnil (), "test signal script not found")
	check (bus:add_processor_by_index (signal, 0, nil, true) == 0, "cannot add the test signal")
	local proc
	if format == "lv2" then
		proc = ARDOUR.LuaAPI.new_plugin (session, "urn:ombrel:brackle", ARDOUR.PluginType.LV2, "")
		check (not proc:isnil (), "Ardour does not know BRACKLE's LV2 edition (is it along LV2_PATH?)")
	else
		proc = ARDOUR.LuaAPI.new_plugin (session, "F2AEE70D00DE4F4E4F6D627242726B6C", ARDOUR.PluginType.VST3, "")
		check (not proc:isnil (), "Ardour does not know BRACKLE (is it in the VST 3 scan cache?)")
	end
	check (bus:add_processor_by_index (proc, 1, nil, false) == 0, "cannot add BRACKLE to the bus")
	save (session)
else
	local session = load_session (session_dir, name)
	check (session ~= nil, "cannot load the session in " .. session_dir)
	local bus = find_bus (session)
	check (bus ~= nil, "the bus is gone after reloading")
	local proc = find_brackle (bus)
	check (proc ~= nil, "BRACKLE is gone after reloading")
	if mode == "wet" then
		-- BRACKLE was saved inactive: it starts processing with its parameters set, as in a
		-- reloaded session.
		check (not proc:active (), "BRACKLE is active before its parameters are set")
		set_values (proc)
		proc:activate ()
		check_values (proc)
		settle ()
		export (session, "wet")
		-- Saved after the export, so that a run dying in it can be repeated on the same session.
		save (session)
	else
		check (proc:active (), "BRACKLE is inactive after reloading")
		check_values (proc)
		if mode == "dry" then
			-- Ardour applies the change in its next cycles.
			proc:deactivate ()
			settle ()
			check (not proc:active (), "BRACKLE stays active")
			export (session, "dry")
		else
			settle ()
			export (session, "reloaded")
		end
	end
end
close_session ()
print ("done " .. mode)
