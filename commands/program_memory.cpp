/*
 * Registers the program's name and the temporary-file cleanup before GMP's pools receive
 * EndOutOfMemory as their handler.
 */
#include "commands/program_memory.h"

#include "engine/bignum/memory.h"
#include "files/atomic_file.h"
#include "platform/out_of_memory.h"

namespace dorvane {

void UseProgramMemory(const char* programName) {
  PrepareOutOfMemoryEnd(programName, RemoveOpenTemporaryFiles);
  bignum::UseGmpPools(EndOutOfMemory);
}

}  // namespace dorvane
