#pragma once

// Where an editor's opening spends its time: with BRACKLE_HELPER_TIMING naming a file, each
// step appends a line "<step> <CLOCK_MONOTONIC in microseconds>" to it (a measurement reads
// them beside its own clock). Nothing happens without the variable.
void MarkOpenStep(const char* step);
