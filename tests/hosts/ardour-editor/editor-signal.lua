ardour {
	["type"]    = "dsp",
	name        = "BRACKLE Editor Signal",
	category    = "Utility",
	license     = "MIT",
	author      = "ombrel",
	description = [[Free-running sine pair, so BRACKLE's oscilloscope has a trace with the transport stopped]]
}

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

local rate = 48000
local phase = 0

function dsp_init (sr)
	rate = sr
end

function dsp_run (ins, outs, n_samples)
	local left, right = {}, {}
	local step = 2 * math.pi * 220 / rate
	for i = 1, n_samples do
		left[i] = 0.8 * math.sin (phase)
		right[i] = 0.5 * math.sin (1.5 * phase)
		phase = phase + step
	end
	phase = phase % (4 * math.pi)
	outs[1]:set_table (left, n_samples)
	outs[2]:set_table (right, n_samples)
end
