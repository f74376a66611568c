// GMP's memory in the programs (dorvane, dorvane-cli, dorvane-bench): small
// blocks from per-thread pools (engine/bignum/memory.h), and a process that
// ends cleanly when the system has no more (platform/out_of_memory.h): the
// message on standard error, the temporary files of the saves under way
// removed, exit status 1, every data file whole.
#pragma once

namespace dorvane {

// Called first thing in main, before GMP allocates; programName heads the
// message and must live as long as the process.
void UseProgramMemory(const char* programName);

}  // namespace dorvane
