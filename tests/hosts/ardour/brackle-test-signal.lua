ardour {
	["type"]    = "dsp",
	name        = "BRACKLE Test Signal",
	category    = "Utility",
	license     = "MIT",
	author      = "ombrel",
	description = [[Sine pair locked to the timeline position, so every render is the same]]
}

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

local rate = 48000

function dsp_init (sr)
	rate = sr
end

function dsp_run (ins, outs, n_samples)
	local pos = Session:transport_sample ()
	local left, right = {}, {}
	for i = 1, n_samples do
		local t = (pos + i - 1) / rate
		left[i] = 0.8 * math.sin (2 * math.pi * 440 * t)
		right[i] = 0.5 * math.sin (2 * math.pi * 660 * t)
	end
	outs[1]:set_table (left, n_samples)
	outs[2]:set_table (right, n_samples)
end
