-- Makes the session the Ardour GUI opens: a stereo bus fed by a sine, BRACKLE after it with
-- Resolution at its top and Downsample at its bottom (both differ from the defaults, so the
-- page shows whether it received the plug-in's values), saved.
--   ardour7-lua make-session.lua SESSION_DIR NAME
-- Needs the "BRACKLE Editor Signal" script (editor-signal.lua) in Ardour's scripts folder.
-- BRACKLE_PLUGIN_FORMAT=lv2 in the environment puts the LV2 edition on the bus (found along
-- LV2_PATH by its URI) instead of the VST 3 one.
io.stdout:setvbuf ("no")
local session_dir, name = arg[1], arg[2]
assert (session_dir and name, "usage: make-session.lua SESSION_DIR NAME")
local format = os.getenv ("BRACKLE_PLUGIN_FORMAT") or "vst3"
assert (format == "vst3" or format == "lv2", "BRACKLE_PLUGIN_FORMAT is vst3 or lv2")
-- Normalised values, set as the plain values Ardour's controls of the plug-in take.
local settings = { Resolution = 1.0, Downsample = 0.0 }

local function check (condition, message)
	if not condition then error ("FAILED: " .. message, 0) end
end

check (not AudioEngine:set_backend ("None (Dummy)", "", ""):isnil (), "no Dummy backend")
AudioEngine:set_sample_rate (48000)
check (AudioEngine:start (false) == 0, "audio engine does not start")

local session = create_session (session_dir, name, 48000)
check (session ~= nil, "cannot create a session in " .. session_dir)
local routes = session:new_audio_route (2, 2, nil, 1, "BRACKLE Bus",
	ARDOUR.PresentationInfo.Flag.AudioBus, ARDOUR.PresentationInfo.max_order)
check (routes:size () == 1, "cannot add a bus")
local bus = routes:front ()
local signal = ARDOUR.LuaAPI.new_luaproc (session, "BRACKLE Editor Signal")
check (not signal:isnil (), "signal script not found")
check (bus:add_processor_by_index (signal, 0, nil, true) == 0, "cannot add the signal")
local proc
if format == "lv2" then
	proc = ARDOUR.LuaAPI.new_plugin (session, "urn:ombrel:brackle", ARDOUR.PluginType.LV2, "")
	check (not proc:isnil (), "Ardour does not know BRACKLE's LV2 edition (is it along LV2_PATH?)")
else
	proc = ARDOUR.LuaAPI.new_plugin (session, "F2AEE70D00DE4F4E4F6D627242726B6C", ARDOUR.PluginType.VST3, "")
	check (not proc:isnil (), "Ardour does not know BRACKLE (is it in the VST 3 scan cache?)")
end
check (bus:add_processor_by_index (proc, 1, nil, true) == 0, "cannot add BRACKLE to the bus")

local plugin = proc:to_insert ():plugin (0)
local done = 0
for n = 0, plugin:parameter_count () - 1 do
	local id, refs = plugin:nth_parameter (n, true)
	local value = settings[plugin:parameter_label (id)]
	if refs[2] and plugin:parameter_is_input (id) and value ~= nil then
		local _, t = plugin:get_parameter_descriptor (id, ARDOUR.ParameterDescriptor ())
		check (ARDOUR.LuaAPI.set_processor_param (proc, n, t[2].lower + value * (t[2].upper - t[2].lower)),
			"cannot set " .. plugin:parameter_label (id))
		done = done + 1
	end
end
check (done == 2, "Resolution and Downsample not both found")
check (session:save_state ("", false, false, false, false, false) == 0, "cannot save the session")
close_session ()
print ("saved")
