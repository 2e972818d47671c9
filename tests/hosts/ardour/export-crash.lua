-- Reproduces Ardour 7.3's heap corruption while exporting, with any VST 3 plug-in or none.
--   export-crash.lua SESSION_DIR EXPORT_DIR UID|none active|inactive
-- A stereo bus with the test signal; one export, then the plug-in is added (left inactive if
-- asked: the plug-in is then never called while the engine runs) and two more exports follow,
-- each with a fresh exporter collected before the next. The deaths come in the second or third
-- export, after the plug-in was added.
io.stdout:setvbuf ("no")

local session_dir, export_dir, uid, state = arg[1], arg[2], arg[3], arg[4]
assert (uid ~= nil and (state == "active" or state == "inactive"),
	"usage: export-crash.lua SESSION_DIR EXPORT_DIR UID|none active|inactive")
local preset_id = "c3f1a8e2-5d7b-4e90-a6c4-1b2d3e4f5a60"

local function check (condition, message)
	if not condition then error ("FAILED: " .. message, 0) end
end

local function export (session, label)
	print ("exporting " .. label)
	local e = session:simple_export ()
	check (e:set_preset (preset_id), "export preset " .. preset_id .. " not found")
	e:set_folder (export_dir)
	e:set_name (label)
	e:set_range (0, 96000)
	check (e:check_outputs (), "nothing to export")
	check (e:run_export (), "export of " .. label .. " failed")
	e = nil
	collectgarbage ()
	print ("exported " .. label)
end

check (not AudioEngine:set_backend ("None (Dummy)", "", ""):isnil (), "no Dummy backend")
AudioEngine:set_sample_rate (48000)
check (AudioEngine:start (false) == 0, "audio engine does not start")
local session = create_session (session_dir, "crash", 48000)
check (session ~= nil, "cannot create a session in " .. session_dir)
-- front () refers into the list: the list has to stay alive as long as the bus is used.
local routes = session:new_audio_route (2, 2, nil, 1, "Bus", ARDOUR.PresentationInfo.Flag.AudioBus,
	ARDOUR.PresentationInfo.max_order)
local bus = routes:front ()
local signal = ARDOUR.LuaAPI.new_luaproc (session, "BRACKLE Test Signal")
check (not signal:isnil (), "test signal script not found")
check (bus:add_processor_by_index (signal, 0, nil, true) == 0, "cannot add the test signal")
export (session, "dry")
if uid ~= "none" then
	local proc = ARDOUR.LuaAPI.new_plugin (session, uid, ARDOUR.PluginType.VST3, "")
	check (not proc:isnil (), "no VST 3 plug-in " .. uid .. " in the scan cache")
	check (bus:add_processor_by_index (proc, 1, nil, state == "active") == 0, "cannot add the plug-in")
end
ARDOUR.LuaAPI.usleep (1000000)
export (session, "wet-first")
export (session, "wet")
close_session ()
print ("done")
