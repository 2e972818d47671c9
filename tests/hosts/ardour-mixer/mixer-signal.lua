ardour {
	["type"]    = "dsp",
	name        = "BRACKLE Mixer Signal",
	category    = "Utility",
	license     = "MIT",
	author      = "ombrel",
	description = [[Sine pair whose level swells and fades every two seconds, so BRACKLE's inline scope changes from one picture to the next with the transport stopped]]
}

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

local rate = 48000
local phase = 0
local swell = 0

function dsp_init (sr)
	rate = sr
end

function dsp_run (ins, outs, n_samples)
	local left, right = {}, {}
	local step = 2 * math.pi * 220 / rate
	local swell_step = 2 * math.pi * 0.5 / rate
	for i = 1, n_samples do
		local level = 0.55 + 0.4 * math.sin (swell)
		left[i] = level * math.sin (phase)
		right[i] = 0.6 * level * math.sin (1.5 * phase)
		phase = phase + step
		swell = swell + swell_step
	end
	phase = phase % (4 * math.pi)
	swell = swell % (2 * math.pi)
	outs[1]:set_table (left, n_samples)
	outs[2]:set_table (right, n_samples)
end
